/* Reads and writes profile files through the Windows profile functions, as
 * Wine gives them, for the tests that hold Kuvelo's reader to them.
 *   profile_oracle.exe SCRIPT
 * Each line of SCRIPT is one request, its fields split by tabs, bytes above
 * 0x7E and below 0x20 written \xHH:
 *   get FILE SECTION KEY        prints "=VALUE", or "-" when the key is missing
 *   set FILE SECTION KEY VALUE  prints "ok" or "failed"
 *   decode CODEPAGE BYTES       prints the UTF-16 units the code page gives
 * Every answer is one line, in the escapes of the requests. */
#include <windows.h>
#include <stdio.h>
#include <string.h>

static int unescape(const char *in, char *out)
{
    int n = 0;
    while (*in) {
        if (in[0] == '\\' && in[1] == 'x' && in[2] && in[3]) {
            char hex[3] = {in[2], in[3], 0};
            out[n++] = (char)strtol(hex, NULL, 16);
            in += 4;
        } else {
            out[n++] = *in++;
        }
    }
    out[n] = 0;
    return n;
}

static void print_escaped(const char *text, int n)
{
    for (int i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (c < 0x20 || c > 0x7E || c == '\\')
            printf("\\x%02x", c);
        else
            putchar(c);
    }
}

int main(int argc, char **argv)
{
    static char line[1 << 16], field[5][1 << 14], value[1 << 14];
    if (argc != 2)
        return 2;
    FILE *script = fopen(argv[1], "rb");
    if (!script)
        return 2;
    while (fgets(line, sizeof line, script)) {
        line[strcspn(line, "\r\n")] = 0;
        int count = 0;
        char *start = line;
        for (;;) {
            char *tab = strchr(start, '\t');
            if (tab)
                *tab = 0;
            if (count < 5)
                unescape(start, field[count++]);
            if (!tab)
                break;
            start = tab + 1;
        }
        if (count == 4 && strcmp(field[0], "get") == 0) {
            DWORD n = GetPrivateProfileStringA(field[2], field[3], "\x01", value, sizeof value, field[1]);
            if (n == 1 && value[0] == '\x01') {
                printf("-\n");
            } else {
                putchar('=');
                print_escaped(value, (int)n);
                putchar('\n');
            }
        } else if (count == 5 && strcmp(field[0], "set") == 0) {
            printf(WritePrivateProfileStringA(field[2], field[3], field[4], field[1]) ? "ok\n" : "failed\n");
        } else if (count == 3 && strcmp(field[0], "decode") == 0) {
            char bytes[1 << 14];
            int n = unescape(field[2], bytes);
            WCHAR units[1 << 14];
            int got = MultiByteToWideChar((UINT)atoi(field[1]), 0, bytes, n, units, 1 << 14);
            for (int i = 0; i < got; ++i)
                printf("%s%04x", i ? " " : "", units[i]);
            putchar('\n');
        } else {
            printf("?\n");
        }
        fflush(stdout);
    }
    return 0;
}
