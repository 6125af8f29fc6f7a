// Entry point of the platform's document-manager library: creation of the application object.
// new_IApp puts the new object into theOnlyIApp of kvicore, where the rest of the program finds it.
#pragma once

#include "IApp.h"

#define VESKDOCMAN_EXPORT __attribute__((visibility("default")))

// Creates the platform application object of the given type and stores it in theOnlyIApp,
// which holds its one reference; an object held there before is released first. Answers the
// new object without an added reference (the caller need not keep it). Throws
// std::runtime_error when the environment variable QD_TEST_NEW_IAPP_THROWS is "1"
// (a test seam for start-up failures); theOnlyIApp is then left unchanged.
VESKDOCMAN_EXPORT IApp *new_IApp(int appType);
