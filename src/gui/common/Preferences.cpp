/*
 * Defines the one global preference set, filled by its member defaults.
 */
#include "gui/common/Preferences.h"

SPreferences Preferences;
