/*
 * Defines the category; by default debug messages are off, info on.
 */
#include "helplog.h"

Q_LOGGING_CATEGORY(lcHelpViewer, "qd.help", QtInfoMsg)
