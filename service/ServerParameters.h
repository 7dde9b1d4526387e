#pragma once

#include "HttpRequests.h"

#include <QString>

// Fetches the server-parameter page at Url (a server base address + "/desktop.asp") and stores
// the values of its Parameter elements with the ids DK_WS, DK_PATH, DK_RESOURCES and DK_WB in
// program state. A page that cannot be fetched or read sets nothing; a parameter the page does
// not carry keeps its value.
void LoadServerParameters(const QString& Url, const InternetSettings& Settings = ProgramInternetSettings());

// The same for a page already fetched.
void ReadServerParameters(const QString& Page);
