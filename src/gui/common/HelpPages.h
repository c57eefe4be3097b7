#pragma once
// The help pages made from the program's own tables: one page per element family with each
// type's picture, pins, models and parameters, the contents, and the places of the code
// editor's words that have no topic of their own inside the hand-written code page. The build runs kx9-helpgen, which writes
// them into the help folder beside the program; a test compares that folder with them.

#include "platform/Text.h"

#include <QImage>
#include <utility>
#include <vector>

struct SElemFamily;
struct SElemType;

// The file name of a type's symbol picture inside the help folder.
AnsiString ElemPictureFile(const SElemType& type);
// The type's symbol as the schematic draws it, black on white, with a margin of one grid unit.
QImage ElemPicture(const SElemType& type);

// Every page of the help folder, as (file, text): the hand-written pages of sourceFolder with
// the generated parts put in, and the generated ones. A missing hand-written page is an
// empty text.
std::vector<std::pair<AnsiString, AnsiString>> HelpFolderPages(const AnsiString& sourceFolder);
