/*
 * Defines the one shared preferences object, initialised from its in-class defaults.
 */
#include "gui/schematic/Preferences.h"

SPreferences Preferences;
