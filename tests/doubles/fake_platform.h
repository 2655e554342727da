// Test doubles of the platform's MultiByteToWideChar and WideCharToMultiByte.
// tests/doubles/fake_seam.cpp puts the ones a program is linked with where the
// platform functions would be, and gives them the platform's last-error code.
#pragma once

int fake_multi_byte_to_wide_char(unsigned long code_page, unsigned long flags, const char *input,
                                 int input_length, char16_t *output, int output_capacity);

int fake_wide_char_to_multi_byte(unsigned long code_page, unsigned long flags,
                                 const char16_t *input, int input_length, char *output,
                                 int output_capacity, const char *default_char,
                                 int *used_default_char);

// What the fake encoder does wrong, by the configured rule: real encoders' faults.
enum class EncoderFault {
    none,
    surrogate_as_three_bytes,   // a surrogate not in a pair written as its three-byte form (XP)
    reversed_pair_accepted,     // a low surrogate before a high one read as their pair
    high_at_length_end_dropped, // a high surrogate that ends the length left out
    half_character_when_short,  // too little room: the bytes that fit written, a character cut
    high_paired_past_length, // a high surrogate that ends the length paired with the unit past it
    surrogate_as_three_bytes_from_64k, // as surrogate_as_three_bytes, from 65536 units on
    lenient_after_lenient_decoding,    // flags 0 where the thread's last call decoded with them
};
EncoderFault fake_encoder_fault();

// Whether the calling thread's last call of the fake's MultiByteToWideChar had
// flags 0 and no call of encoding came after it; the call of encoding that asks
// comes after it.
bool fake_take_lenient_decoding();

// The error with which the configured rule refuses a call of encoding, strict
// or not: where it refuses every call of the platform, or knows no strict
// encoding; 0 where it does not.
unsigned long fake_encoding_refusal(bool strict);

void fake_set_last_error(unsigned long error);

// From now on one last error for the process, not one a thread, where the
// seam keeps its own (POSIX); Windows' is Windows' own.
void fake_keep_one_last_error_for_process();

// Has ended(value) made as the calling thread ends, where value is not null:
// on POSIX by a pthreads key, on Windows by fiber-local storage (Vista and
// later). One `ended` for the process, the last given.
void fake_at_thread_end(void (*ended)(void *), void *value);
