#include "SystemErrorText.h"

#include <QString>

#include <cstring>

namespace {

// strerror_r comes in two forms: the GNU one answers the text, the POSIX one
// fills the buffer and answers 0.
const char *errorTextOf(char *result, const char *)
{
    return result;
}

const char *errorTextOf(int result, const char *buffer)
{
    return result == 0 ? buffer : nullptr;
}

} // namespace

OdString systemErrorText(int errorNumber)
{
    char buffer[256] = {};
    const char *text = errorTextOf(strerror_r(errorNumber, buffer, sizeof buffer), buffer);
    if (!text || !*text) {
        OdString unknown;
        return unknown.format(L"Unknown error %d", errorNumber);
    }
    // The C library words its texts in the encoding of the locale.
    return OdString(QString::fromLocal8Bit(text).toStdWString());
}

OdString sharingViolationText()
{
    return OdString(L"The process cannot access the file because it is being used by another process.");
}
