// The About box: product, version and build, the maker, and a button that
// opens the maker's web address in the user's browser.
#pragma once

#include "platform/core/wintypes.h"

constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDC_ABOUT_WEB_LINK = 1086;
constexpr UINT IDC_ABOUT_VERSION = 1087;

// What the box shows.
extern const char AboutProductName[];
extern const char AboutVersionText[];
extern const char MakerNameAndAddress[];  // three lines
extern const char MakerLine[];
extern const char MakerWebAddress[];

// The web-link button: opens the maker's address; the box stays open and a
// failure shows nothing.
void OpenMakerWebAddress();
