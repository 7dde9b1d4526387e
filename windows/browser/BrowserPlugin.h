#pragma once

#include "BrowserControl.h"

#include <QString>

#include <memory>

class QWidget;

// The web view lives in a plug-in library loaded when the first browser window opens, so the
// ticker carries no web engine while it only scrolls, and starts without one.
namespace BrowserPlugin {

// The plug-in's file name, beside the programs.
inline constexpr char kFileName[] = "libOddmarkWebView.so";
// The entry the plug-in exports (C linkage): a new view, a child of parent.
using CreateFunction = BrowserControl* (*)(QWidget* parent);
inline constexpr char kCreateSymbol[] = "oddmarkCreateBrowserControl";

// Where the plug-in is looked for; empty: beside the program.
void setLibraryPath(const QString& path);
QString libraryPath();

// A web view from the plug-in; an empty view that shows nothing when the plug-in or its engine
// cannot be loaded.
std::unique_ptr<BrowserControl> create(QWidget* parent);

// True once the plug-in has been loaded in this process.
bool loaded();

} // namespace BrowserPlugin
