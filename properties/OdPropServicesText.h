// Text helpers of the property services: conversions between platform and Qt
// texts through the application object, and translation of UTF-8 texts.
#pragma once

#include <OdString.h>

#include <QString>

// Through IqApplication when there is an application object, else directly.
QString propToQString(const OdString &text);
OdString propToOdString(const QString &text);
// The application's name; empty without an application object.
QString propAppName();
// Translates a text of the platform: "%ls" becomes "%1", the text is translated
// (read as UTF-8) and, when it holds "%1", that is filled with the application's name.
QString propTranslateWithAppName(const QString &text);
