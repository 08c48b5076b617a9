// What each fuzz target does with one input, and what must hold afterwards.
//
// The libFuzzer targets of this folder and the replay test in
// tests/fuzz_regressions both call these, so an input that the fuzzer found
// is a plain fixture of the normal tests. Each check returns an empty text
// when everything held, else what went wrong; a crash, a sanitizer report
// or a hang shows itself on the way.
#pragma once

#include <string>
#include <string_view>

namespace fuzzcheck {

// The input is the answer file: it is "T6A" (and "T6B") for a run of HUB6,
// whose scan reads both, and then "T6A" for EXAM6A, whose module menu loads
// it; EXAM6A takes B at question 1, quits and saves, then a second run
// loads that file and saves it again unchanged. The two programs must agree
// on whether the file can be read and whether it holds answers; a failed
// load leaves the file as it was; a save writes one well-formed record per
// question; no temporary file stays.
std::string answer_file(std::string_view input);

// The input is a text fuzz case (see text_case below): options, keys, and
// the content of every directions file and question text file of a pair.
// The test module runs over them in Testing or Learning Mode, in the first
// or the second section, with the keys, and quits at the end. No error may
// go untrapped; file text stays in columns 16 to 55 of rows 3 to 22 on
// every screen; the answer file holds one answer record per question.
std::string text_files(std::string_view input);

// The input is a list of steps for the terminal's key decoder: bytes that
// arrive, and pauses between them. Every key is one ASCII character or NUL
// and a scan code; the keys do not depend on where a read ended (a second
// decoder takes the same bytes one by one); after a pause every byte has
// become a key or was dropped, and the next keys are read as on a fresh
// start.
std::string key_decoder(std::string_view input);

// A text fuzz case in its parts, for making seeds and fixtures.
//   byte 0       options: bit 0 Learning Mode, bit 1 pair "6B", bit 2 the
//                second section; the digits '0'-'7' are the plain forms
//   bytes 1..    keys up to the first line feed, one byte a key: A-E and P
//                (and a-e, p), Y, N, y, n and the digits as themselves, '.'
//                Enter, '!' Esc, '^' up, '<' left, '>' right, ' ' a space;
//                any other byte one of these by its value
//   the rest     the directions file, a line "~~~~", the question text file
//                (without that line, both files get the whole rest)
std::string text_case(int options, std::string_view keys, std::string_view directions, std::string_view texts);

// Steps for the key decoder, for making seeds and fixtures: each is bytes
// that arrive, or a pause of 0-127 ms.
struct DecoderStep {
  std::string bytes;
  int pause_ms = 0;
};
std::string decoder_case(std::initializer_list<DecoderStep> steps);

}  // namespace fuzzcheck
