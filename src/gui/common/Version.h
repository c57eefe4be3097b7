#pragma once
// The program's version as the about box, the preferences file and a document's Version element
// give it.

inline constexpr int kVerMajor = 3;
inline constexpr int kVerRev = 12;
inline constexpr int kVerCore = 59;
inline constexpr int kVerGui = 12;
inline constexpr const char* kBuildDate = "04/24/2024";
inline constexpr const char* kCopyright = "Copyright (C) 2026 The KX9 Project";
