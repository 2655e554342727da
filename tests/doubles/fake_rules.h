// The fake platform's rules (tests/doubles/fake_decoder.cpp), as FAKE_RULE
// names them, each a real kind of leniency or fault: RULE(name, what it does).
// The fake's table of rules is made from this list, and so are the rules whose
// reach tests/programs/reach.cpp works out: they cannot name different rules.
#pragma once

// clang-format off
#define FAKE_RULES(RULE)                                                                           \
    RULE(faithful, "strict, as Unicode requires")                                                  \
    RULE(accepts_everything, "ignores the flag: each ill-formed byte becomes U+FFFD")              \
    RULE(refuses_everything, "refuses every request as ill-formed")                                \
    RULE(not_answered, "answers every request with ERROR_INVALID_FLAGS (NT 4.0)")                  \
    RULE(no_memory, "answers every request with ERROR_NOT_ENOUGH_MEMORY")                          \
    RULE(strict_encoding_unknown,                                                                  \
         "knows no WC_ERR_INVALID_CHARS: refuses strict encoding with ERROR_INVALID_FLAGS, and "   \
         "decodes as it should (Windows XP and Server 2003)")                                      \
    /* Encoders: */                                                                                \
    RULE(encodes_surrogates,                                                                       \
         "encodes a surrogate not in a pair as its three-byte form (Windows XP without the flag)") \
    RULE(encodes_reversed_pair, "encodes a low surrogate before a high one as their pair")         \
    RULE(drops_high_at_length_end, "leaves out a high surrogate that ends the given length")       \
    RULE(encodes_half_character_when_short,                                                        \
         "given too little room, writes the bytes that fit, the last character cut, and refuses")  \
    RULE(pairs_high_with_unit_past_length,                                                         \
         "reads the unit past a length that ends on a high surrogate, and pairs them where it "   \
         "is a low one")                                                                           \
    RULE(encodes_surrogates_from_64k,                                                              \
         "from 65536 units on, a one-pass path that encodes a surrogate not in a pair as its "     \
         "three-byte form")                                                                        \
    RULE(encoder_shares_decoder_thread_state,                                                      \
         "keeps one state a thread for both directions: the encoding after a decoding with "       \
         "flags 0 writes U+FFFD for each surrogate not in a pair, whatever its flags")             \
    RULE(surrogates, "lets encoded surrogates through (CESU-8 and the like)")                      \
    RULE(overlong, "lets overlong two- to four-byte forms through")                                \
    RULE(supplementary_as_one_unit, "writes a character past U+FFFF as one unit")                  \
    RULE(top_bit_continuation, "takes any byte with its top bit set as a continuation byte")       \
    RULE(five_and_six_byte_forms, "decodes the old five- and six-byte forms, overlong ones too")   \
    RULE(converts_when_given_a_buffer,                                                             \
         "strict when measuring; given a buffer, reads ill-formed bytes as Latin-1")               \
    RULE(terminator_not_written, "counts the terminator of a length -1 string, never writes it")   \
    RULE(writes_past_capacity, "writes a zero unit after what it converts, as for a C string")     \
    RULE(reads_past_length,                                                                        \
         "completes a sequence cut short by the length from the bytes after it")                   \
    RULE(half_pair_when_short,                                                                     \
         "given room for one unit of a pair, writes its first half and succeeds (Wine 8.0)")       \
    /* Streaming decoders: */                                                                      \
    RULE(drops_cut_short_after_text,                                                               \
         "drops a sequence the end cuts short, or the terminator of a length -1 string, once "     \
         "text precedes it")                                                                       \
    RULE(drops_cut_short_before_lead, "drops a sequence cut short by a byte that begins another")  \
    RULE(state_from_previous_call,                                                                 \
         "keeps a sequence the end cut short, refusing the call, and reads it before the next "    \
         "call's input (mbrtowc's own state)")                                                     \
    /* Decoders that check values in one place only: */                                            \
    RULE(checks_first_character_only,                                                              \
         "checks values (non-shortest, surrogate, past U+10FFFF) of the input's first "            \
         "character only")                                                                         \
    RULE(surrogate_unless_last, "lets a surrogate through unless it ends the input")               \
    RULE(stray_continuation_as_latin1,                                                             \
         "reads a stray continuation byte but 80, 82 and BF as Latin-1")                           \
    RULE(third_byte_unchecked_after_ee_ef, "takes any third byte after EE or EF")                  \
    RULE(bound_only_after_restricted,                                                              \
         "checks the second byte after E0, ED, F0 and F4 against its bound alone (E0 C0 80 as "    \
         "U+0000)")                                                                                \
    RULE(modified_utf8_bulk_from_64,                                                               \
         "reads C0 80 as U+0000 (modified UTF-8) in an input of 64 bytes or more, which its bulk " \
         "path takes")                                                                             \
    RULE(minus_one_cesu_pair,                                                                      \
         "in a length -1 string, reads ED A0..AF xx ED B0..BF xx (a CESU-8 pair) as the "          \
         "character past U+FFFF it encodes")                                                       \
    RULE(simd_surrogate_table_short,                                                               \
         "in the whole blocks of 16 bytes from an input's start, which its vector path takes, "    \
         "marks only ED A0..B7 as surrogates: ED B8..BF xx, its second byte there, goes through "  \
         "as the one unit DE00..DFFF; the tail after them is checked strictly")                    \
    RULE(past_maximum_equal_90_minus_one,                                                          \
         "in a length -1 string, tests F4's second byte == 90 for a value past U+10FFFF, not "     \
         ">= 90: F4 91..BF xx xx goes through, written as a pair whose first unit runs past DBFF " \
         "(F4 91 80 80 as DC04 DC00)")                                                             \
    RULE(odd_head_lead_from_nibble,                                                                \
         "in an input at an odd address, before its first multiple of 8, takes a lead's length "   \
         "from its top nibble and refuses only C0, C1 and F8..FF as leads: F5..F7 xx xx xx goes "  \
         "through, written as a pair (F5 80 80 80 as DCC0 DC00)")                                  \
    /* Block-wise and SIMD validators: */                                                          \
    RULE(blocks_forget_restricted_second,                                                          \
         "in blocks of 16 bytes, forgets the restricted second byte after E0, ED, F0 or F4 in a "  \
         "block's last byte")                                                                      \
    RULE(refuses_straddling_blocks,                                                                \
         "refuses a character across a boundary of blocks of 16 bytes")                            \
    RULE(unaligned_prologue_lenient,                                                               \
         "lets surrogates through before the input's first address that is a multiple of 16")      \
    RULE(page_end_lenient, "checks no values in the last 16 bytes before a page boundary")         \
    RULE(validates_first_8k_only, "reads ill-formed bytes from 8 KiB on as U+FFFD")                \
    RULE(refuses_long_inputs, "refuses any input longer than 8 KiB")                               \
    RULE(lenient_past_1mib, "drops a sequence cut short by an ASCII byte from 1 MiB on")           \
    RULE(lenient_past_4mib, "lets surrogates through from 4 MiB on")                               \
    RULE(final_flush_replaces_cut_short_above_64k,                                                 \
         "in an input over 64 KiB, reads a sequence its end cuts short (a lead and the "           \
         "continuation bytes its row allows) as one U+FFFD, as a final flush does, not refusing")  \
    RULE(big_conversion_writes_before_odd_output,                                                  \
         "converting more than 64 KiB into an output at an odd unit (off a 4-byte boundary), "     \
         "stores from the boundary below it: writes a zero unit just before the output")           \
    RULE(minus_one_cut_at_64k,                                                                     \
         "reads a length -1 string no further than 65536 bytes: with no zero among them, "         \
         "converts those bytes alone as if given their length, no terminator counted or written")  \
    RULE(surrogates_after_64_multibyte,                                                            \
         "lets surrogates through after 64 characters of 2 to 4 bytes")                            \
    /* Other answers real converters have given: */                                                \
    RULE(refuses_replacement_character, "refuses U+FFFD")                                          \
    RULE(utf16_after_byte_order_mark, "reads what follows FF FE as UTF-16LE")                      \
    RULE(composes, "composes e and a combining acute (65 CC 81) into U+00E9")                      \
    RULE(lenient_when_short, "given less room than one unit a byte, fills it with U+FFFD")         \
    RULE(returns_capacity, "returns the capacity instead of the count it converted")               \
    RULE(negative_capacity_unbounded,                                                              \
         "takes a negative capacity as an unsigned size: converts and writes without bound")       \
    RULE(zero_capacity_with_output_converts,                                                       \
         "given capacity 0 and an output, converts into it without bound rather than measuring")   \
    RULE(zero_length_as_minus_one,                                                                 \
         "reads a length of 0 as -1: up to and including the first zero")                          \
    RULE(sentinel_over_last_byte,                                                                  \
         "given a length of 32 bytes or more, writes a zero over the input's last byte "           \
         "while it converts, then puts the byte back")                                             \
    RULE(over_read_past_64k, "reads the 64 bytes past the end of an input over 64 KiB")            \
    RULE(minus_one_over_read_roomy,                                                                \
         "given room for 16 units past its bytes, scans a length -1 string for its zero "          \
         "in blocks of 16 bytes from its start, past the zero")                                    \
    RULE(over_read_when_short,                                                                     \
         "short of room, reads the 3 bytes past the input's end before it refuses")                \
    RULE(pair_across_chunks_swapped,                                                               \
         "stages its output in chunks of 256 units and swaps a pair that crosses one")             \
    RULE(pair_after_two_byte_wrong,                                                                \
         "writes the second half of a pair wrong right after a character of two bytes")            \
    /* Fast paths, tables and pieces that leave a check out: */                                    \
    RULE(lead_length_from_high_nibble,                                                             \
         "takes F8..FF as leads of four bytes and checks no value of theirs (F8 80 80 AF as /)")   \
    RULE(nibble_table_wrong_entry,                                                                 \
         "takes C1 as a lead of two bytes whose value it does not check (C1 9C as \\)")            \
    RULE(minus_one_structure_only,                                                                 \
         "checks a length -1 string's structure alone: ED A0 80 00 goes through")                  \
    RULE(minus_one_no_four_byte, "refuses every character of four bytes in a length -1 string")    \
    RULE(minus_one_validates_block_after_zero,                                                     \
         "validates a length -1 string on past its zero, to the end of the zero's block of 16 "    \
         "bytes")                                                                                  \
    RULE(pieces_8k_forget_restricted,                                                              \
         "in pieces of 8 KiB, forgets the restricted second byte after E0, ED, F0 or F4 in a "     \
         "piece's last byte")                                                                      \
    RULE(pieces_64k_on_one_unit_a_byte,                                                            \
         "given a unit a byte, converts past 64 KiB in pieces of 64 KiB, checking no value of a "  \
         "sequence begun in a piece's last 3 bytes")                                               \
    RULE(windows_8mib, "checks no value of a sequence across a boundary of 8 MiB")                 \
    RULE(prologue_32_structure_only,                                                               \
         "checks no values before the input's first address that is a multiple of 32")             \
    RULE(page_end_no_four_byte,                                                                    \
         "refuses a character of four bytes that ends in the last 16 bytes before a page "         \
         "boundary")                                                                               \
    RULE(tail_load_16_no_page_check,                                                               \
         "reads the whole block of 16 bytes that holds the input's last byte, past its end")      \
    RULE(word_lane_wrong_from_1k,                                                                  \
         "in texts of 1 KiB or more, skips ASCII a word of 8 bytes at a time with one lane "       \
         "wrong: a byte 80..FF at offset 3 of a word otherwise ASCII is read as Latin-1")      \
    /* Writers that store more than they answer; decoders that keep what a call leaves: */         \
    RULE(chunked_writer_room_once_a_block,                                                         \
         "given more than 64 KiB, writes blocks of 4096 units and checks the room after each, "    \
         "up to a block past a capacity too small")                                                \
    RULE(unmasked_last_store,                                                                      \
         "stores zeros after the units it answers, up to a multiple of 8 units within the "        \
         "capacity")                                                                               \
    RULE(aligned_store_below_output,                                                               \
         "stores first from the 16-byte boundary below an output that lies off one: zeros "        \
         "before the output")                                                                      \
    RULE(misaligned_output_old_writer,                                                             \
         "into an output at an odd unit (off a 4-byte boundary), lets encoded surrogates "         \
         "through")                                                                                \
    RULE(trusts_last_measure,                                                                      \
         "answers a call of the address and length of the last measure that succeeded from "       \
         "it, unread; converting, reads ill-formed bytes as U+FFFD")                               \
    RULE(converting_decoder_keeps_cut_short,                                                       \
         "keeps a sequence the end of a refused conversion cut short and reads it before the "     \
         "next conversion's input; measures leave it be")                                          \
    RULE(first_call_of_thread_structure_only,                                                      \
         "checks no values on a thread's first call, whose end builds its tables")                 \
    RULE(flags_from_first_call,                                                                    \
         "makes a thread's decoder with its first call's flags: after flags 0, reads "             \
         "ill-formed bytes as U+FFFD")                                                             \
    RULE(one_last_error_for_process,                                                               \
         "keeps one last error for the process, not one a thread (the POSIX seam's)")            \
    /* Caches, per-thread state, alignment and sizes: */                                           \
    RULE(trusts_thread_last_measure,                                                               \
         "converts without checking the bytes that the thread's last measure, of the "             \
         "same address and length, gave a count")                                                  \
    RULE(thread_first_conversion_lenient,                                                          \
         "reads ill-formed bytes as U+FFFD in a thread's first call, where that "                  \
         "converts (its table not yet built)")                                                     \
    RULE(reads_word_before_unaligned_start,                                                        \
         "reads the 8 bytes before an input whose address is not a multiple of 8")                 \
    RULE(long_input_last_block_read_whole,                                                         \
         "from 4 KiB on, reads the input's last block of 64 bytes whole, past its end")            \
    RULE(long_input_sentinel,                                                                      \
         "from 4 KiB on, writes a zero past a given length's input while it "                      \
         "converts, then puts the byte back")                                                      \
    RULE(output_half_past_32_store_early,                                                          \
         "at an output 16 bytes past a 32-byte boundary, stores the first 16 units "               \
         "of ASCII 8 units early")                                                                 \
    RULE(lanes_crossed_after_multibyte,                                                            \
         "after a character of two to four bytes, swaps units 8-15 and 16-23 of "                  \
         "each block of 32 ASCII bytes")                                                           \
    RULE(straddling_48k_unchecked,                                                                 \
         "checks no values of a sequence across a boundary of chunks of 48 KiB")                   \
    RULE(terminated_straddling_64k_unchecked,                                                      \
         "checks no values of a sequence across a boundary of 64 KiB in a "                        \
         "length -1 string")                                                                       \
    RULE(lenient_after_lenient_conversion,                                                         \
         "once a thread has converted with flags 0, reads ill-formed bytes as U+FFFD")             \
    RULE(capacity_rounded_up_wraps,                                                                \
         "given a capacity past INT_MAX - 15, measures and writes nothing")                        \
    RULE(never_byte_past_terminator,                                                               \
         "refuses a length -1 string with FE or FF past the zero in its 16 bytes")                 \
    /* Converters kept for a thread or the process, output lines, pieces of 1000 bytes: */         \
    RULE(converter_cached_by_flags,                                                                \
         "keeps a thread's converter until a call with other flags, whatever the code page: "      \
         "one that a call from Latin-1 made converts the thread's UTF-8 as Latin-1")               \
    RULE(pooled_decoder_state,                                                                     \
         "takes a thread's decoder from a process-wide pool at its first call, unreset, and "      \
         "gives it back as the thread ends with what its last call's end cut short, which the "    \
         "next thread's first call reads before its input")                                        \
    RULE(pair_low_first_late_in_line,                                                              \
         "stores a surrogate pair low half first where its first unit lies in the last 32 "        \
         "bytes of the output's line of 64")                                                       \
    RULE(pieces_1000_drop_cut_short,                                                               \
         "converts in pieces of 1000 bytes and drops a sequence cut short across a piece's "       \
         "end: its lead and continuation bytes, where a byte other than 80..BF in the next "       \
         "piece cuts it short")
// clang-format on
