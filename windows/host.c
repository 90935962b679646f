/* SPDX-License-Identifier: MIT */
/*
 * A Windows host of zelmar.dll, as a real one would use it: load the DLL by
 * path, look the three functions up by their undecorated names, run frames.
 * Every frame's checksum must equal the line the Linux build wrote for it.
 *   zelmar_host DLL EXPECTED
 * Exits 0 when every frame matches, 1 otherwise.
 */
#include <windows.h>

#include "frame_cases.h"

typedef struct Comparison {
  FILE *expected;
  int passed, failed;
} Comparison;

static void compareLine(void *sink, const char *line) {
  Comparison *cmp = (Comparison *)sink;
  char want[200];
  if (!fgets(want, sizeof want, cmp->expected)) {
    want[0] = '\0';
  } else {
    want[strcspn(want, "\r\n")] = '\0';
  }
  if (strcmp(want, line) == 0) {
    ++cmp->passed;
  } else {
    ++cmp->failed;
    printf("MISMATCH\n  expected %s\n  got      %s\n", want[0] ? want : "(end of file)", line);
  }
}

static FARPROC lookUp(HMODULE dll, const char *name) {
  FARPROC f = GetProcAddress(dll, name);
  if (!f) printf("export %s not found (error %lu)\n", name, (unsigned long)GetLastError());
  return f;
}

int main(int argc, char **argv) {
  HMODULE dll;
  FrontEnd api;
  Comparison cmp = {NULL, 0, 0};
  char extra[200];
  char path[MAX_PATH];
  if (argc != 3) {
    fprintf(stderr, "usage: %s DLL EXPECTED\n", argv[0]);
    return 1;
  }
  cmp.expected = fopen(argv[2], "r");
  if (!cmp.expected) {
    printf("cannot open %s\n", argv[2]);
    return 1;
  }
  dll = LoadLibraryA(argv[1]);
  if (!dll) {
    printf("LoadLibrary(%s) failed (error %lu)\n", argv[1], (unsigned long)GetLastError());
    return 1;
  }
  if (GetModuleFileNameA(dll, path, sizeof path)) printf("loaded %s\n", path);
  /* GetProcAddress hands back a generic function pointer; each cast (by way
   * of void (*)(void), which says the types differ on purpose) gives the
   * function its real cdecl type. */
  api.start = (StartFunction)(void (*)(void))lookUp(dll, "zelmarStart");
  api.resize = (ResizeFunction)(void (*)(void))lookUp(dll, "zelmarResize");
  api.stop = (StopFunction)(void (*)(void))lookUp(dll, "zelmarStop");
  if (!api.start || !api.resize || !api.stop) return 1;

  if (runFrameCases(&api, compareLine, &cmp) != 0) {
    printf("out of memory\n");
    return 1;
  }
  if (fgets(extra, sizeof extra, cmp.expected)) {
    ++cmp.failed;
    printf("MISMATCH: the expected file has more frames than the host ran\n");
  }
  fclose(cmp.expected);
  if (!FreeLibrary(dll)) {
    ++cmp.failed;
    printf("FreeLibrary failed\n");
  }
  printf("zelmar.dll: %d passed, %d failed\n", cmp.passed, cmp.failed);
  return cmp.failed == 0 && cmp.passed > 0 ? 0 : 1;
}
