/* The game program of the Windows session test: writes its process id and
   working directory, as UTF-8, into game-started.log in that directory and
   ends, so that the test can tell where the launcher started it. */
#include <windows.h>

#include <stdio.h>

int main(void) {
    wchar_t directory[MAX_PATH];
    char text[4 * MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH) return 1;
    if (!WideCharToMultiByte(CP_UTF8, 0, directory, -1, text, sizeof text, NULL, NULL)) return 1;
    FILE* log = fopen("game-started.log", "w");
    if (!log) return 1;
    fprintf(log, "%lu %s\n", (unsigned long)GetCurrentProcessId(), text);
    return fclose(log) == 0 ? 0 : 1;
}
