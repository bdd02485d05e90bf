#pragma once

// The program's texts ask for the Japanese system fonts by name ("ＭＳ Ｐゴシック" for the
// dialogs, "ＭＳ ゴシック" for the LCD panel). Tells Qt which installed fonts stand in for them
// (IPAPGothic and IPAGothic). Call once after the application object exists.
void InstallFontSubstitutes();

// The face names the program asks for.
inline constexpr const char* kDialogFontFace = "ＭＳ Ｐゴシック";
inline constexpr const char* kFixedFontFace = "ＭＳ ゴシック";
