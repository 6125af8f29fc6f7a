// Reports of platform operations the application does not implement.
// Each operation is reported once per run, on standard error, and remembered.
#pragma once

#include <string>
#include <vector>

#define VESKQTNOTIMPLEMENTED_EXPORT __attribute__((visibility("default")))

// Reports that the operation `name` (a qualified name) is not implemented;
// `kind` and `level` are kept for the maker's report window and not used here.
VESKQTNOTIMPLEMENTED_EXPORT void StaticReport(int kind, const wchar_t *name, int level);
// The operations reported so far in this run, first report first.
VESKQTNOTIMPLEMENTED_EXPORT std::vector<std::wstring> reportedOperations();
