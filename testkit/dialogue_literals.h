// The dialogue's texts as C string literals, spelled out again here rather
// than taken from the program, for the tests' texts (dialogue_texts.h) and
// for the instruction floor, which writes them as plainly as C allows. The
// test scripts' copy is tests/common/dialogue_texts.py.
#pragma once

#define LONGADD_BANNER_BEFORE "\n\t\t\t\t "  // then the web-site address
#define LONGADD_BANNER_AFTER " \n\n\n\n "
#define LONGADD_FIRST_PROMPT "enter Long number 1 : "
#define LONGADD_SECOND_PROMPT " enter Long number 2 : "
#define LONGADD_RESULT_LEAD "\n     "  // then the sum's digits
#define LONGADD_RESULT_END "\n\n"
