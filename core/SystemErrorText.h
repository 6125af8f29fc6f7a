// The system's message text for an error number of the C library (errno), as
// the file streams put it into their exceptions.
#pragma once

#include <OdString.h>

// The text of `errorNumber`; numbers the system does not know, negative ones
// included, get the system's "Unknown error" text with the number.
OdString systemErrorText(int errorNumber);

// The system's text for a sharing violation (a file another opener holds with a share mode
// that denies this access), as the target system words it; the C library's text for the
// error that reports it here ("Device or resource busy") says nothing of the cause.
OdString sharingViolationText();
