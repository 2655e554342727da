// Test doubles of the platform's MultiByteToWideChar. tests/doubles/fake_seam.cpp puts
// the one a program is linked with where the platform function would be, and
// gives it the platform's last-error code.
#pragma once

int fake_multi_byte_to_wide_char(unsigned long code_page, unsigned long flags, const char *input,
                                 int input_length, char16_t *output, int output_capacity);

void fake_set_last_error(unsigned long error);

// From now on one last error for the process, not one a thread, where the
// seam keeps its own (POSIX); Windows' is Windows' own.
void fake_keep_one_last_error_for_process();

// Has ended(value) made as the calling thread ends, where value is not null:
// on POSIX by a pthreads key, on Windows by fiber-local storage (Vista and
// later). One `ended` for the process, the last given.
void fake_at_thread_end(void (*ended)(void *), void *value);
