#pragma once

#include <QIcon>

namespace bio {

// The id shared by the desktop entry, the metainfo and the icon's file names.
inline constexpr char kApplicationId[] = "io.github.biorhythm.Biorhythm";

// The icon of the installed desktop theme when it has one, else the copy built into the
// program, so an uninstalled build still shows its own icon.
QIcon ApplicationIcon();

}  // namespace bio
