// The dialog host of the programs: Qt's modal dialogs. Inside the layer (and its tests) only.
#pragma once

#include "dialogs.h"

#include <QStringList>

namespace vcl {
// "Text files (*.txt)|*.txt|All|*.*;*" as Qt's name filters: "Text files (*.txt)", "All (*.* *)".
QStringList QtNameFilters(const AnsiString& filter);
} // namespace vcl

TDialogHost& QtDialogHost();
