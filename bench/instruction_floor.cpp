// The floor for longadd's instruction count: the same dialogue written as
// plainly as it goes on C's streams, two words read by scanf and their sum
// worked out right to left. Only bench/instructions.sh runs it.
#include <stdio.h>
#include <string.h>

#include "dialogue_literals.h"
#include "homepage.h"

int main()
{
    char a[100] = "";
    char b[100] = "";
    fputs(LONGADD_BANNER_BEFORE LONGADD_HOMEPAGE LONGADD_BANNER_AFTER LONGADD_FIRST_PROMPT, stdout);
    fflush(stdout);
    if (scanf("%99s", a) != 1) {
        a[0] = '\0';
    }
    fputs(LONGADD_SECOND_PROMPT, stdout);
    fflush(stdout);
    if (scanf("%99s", b) != 1) {
        b[0] = '\0';
    }

    const int length_a = static_cast<int>(strlen(a));
    const int length_b = static_cast<int>(strlen(b));
    const int width = length_a > length_b ? length_a : length_b;
    char sum[102];
    sum[width + 1] = '\0';
    int carry = 0;
    for (int i = 0; i < width; ++i) {
        int digit = carry;
        digit += i < length_a ? a[length_a - 1 - i] - '0' : 0;
        digit += i < length_b ? b[length_b - 1 - i] - '0' : 0;
        sum[width - i] = static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    sum[0] = '1';
    printf(LONGADD_RESULT_LEAD "%s" LONGADD_RESULT_END, carry ? sum : sum + 1);
    return 0;
}
