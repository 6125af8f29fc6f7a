#pragma once

#include <QString>

// `text` without the characters that XML 1.0 does not allow (control characters other than
// tab, line feed and carriage return, unpaired surrogates, U+FFFE and U+FFFF), so that a
// stray character in a name or value never makes a whole document unreadable.
QString xmlSafeText(const QString &text);
