// Support functions of the platform: the world file, translation, the application object's
// creation and read-back helpers for the journal and the profile file.
#pragma once

#include "CXString.h"
#include "kvicore_global.h"

#include <vector>

struct IApp;
struct IConfigParam;

// Registers the world file from which application objects made later take their
// configuration tree, parameter tree, standard folders, inner settings and profile
// defaults. Registering the path already registered does nothing more (the file is read
// once); another path replaces the registration. Answers 1 when the file was read,
// 0 when it is missing or malformed: the built-in defaults are then used and
// Supp_WldError tells why.
KVICORE_EXPORT int Supp_AddWld(const CXStringW &path);
// Why the last registration failed ("<file>:<line>:<column>: <reason>"), or empty.
KVICORE_EXPORT CXStringW Supp_WldError();
// The registered world file (absolute), or empty.
KVICORE_EXPORT CXStringW Supp_WldPath();
// The configuration tree of the registered world file (an empty tree when none was read),
// as a new object with one reference for the caller. It is a copy: changes made through it
// reach neither the registration nor any application object.
KVICORE_EXPORT IConfigParam *Supp_WldConfig();

// Translates a platform text through the application's installed Qt translators
// (context "Supp"); without a translation the text comes back unchanged.
KVICORE_EXPORT CXStringW Supp_Translate(const CXStringW &text);
KVICORE_EXPORT CXString Supp_Translate(const CXString &text);

// Makes a new platform application object of the given type, with one reference for
// the caller, from the registered world file (or the built-in defaults) and the user's
// profile file. It is not stored anywhere; new_IApp of veskdocman puts it into theOnlyIApp.
KVICORE_EXPORT IApp *Supp_CreateApp(int appType);
// The file in which the per-user profile is kept:
// <generic config folder>/Mereton/Quadrel-profile.ini.
KVICORE_EXPORT CXStringW Supp_ProfilePath();
// The last `count` messages (oldest first) of the application journal of theOnlyIApp;
// empty without an application object.
KVICORE_EXPORT std::vector<CXStringW> Supp_ApJournalMessages(int count);
