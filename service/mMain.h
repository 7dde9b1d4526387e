#pragma once

#include "BoardParsers.h"
#include "FeedParsers.h"
#include "ModuleObjects.h"

#include <QList>
#include <QString>

#include <cstdint>

// Program-wide values of the ticker. Start-up fills most of them once; the windows, parsers,
// placeholder expansion, HTTP routines and the service client read them directly. The ticker
// has one thread, so nothing is locked; a pump may change any of them between two reads.

// Folders and server.
inline QString gAppPath;      // the program folder, without a trailing "/"
inline QString gImagesPath;   // gAppPath + "/images"
inline QString gServerURL;    // the server base address being tried, then the one that answered
inline QString gServerDomain; // host part of gServerURL; empty when it holds no "://"
inline QString DK_PATH;       // base of the SOAP endpoint (+ "/Common.asmx")
inline QString DK_WS;         // base of the SOAP namespace (+ "/Common")
inline QString DK_WB;         // base address of the sportsbook's web pages
inline QString DK_RESOURCES;  // base address of resource packages and the updater file

// Network settings from the user's Internet settings.
inline bool gProxyEnable = false;
inline QString gProxyServer; // read only when gProxyEnable is true
inline QString gUserAgent;
inline bool gProxyFromEnvironment = false; // the settings name no proxy: the environment's is used

// User settings and identity.
inline int16_t gTimeOut = 0; // seconds a polling request is waited for
inline bool gSoundOn = false;
inline QString gMachineID;
inline QString gVolumeSerial;
inline QString gPromoCode;
inline QString gFootballCriteria;
inline QString gOtherCriteria;
inline int32_t gStoryID = 0; // the news story whose page is being opened, else 0
inline int32_t gPromoID = 0; // the promotion whose page is being opened, else 0

// The module cache: entries are only appended (see ModuleObjects.h). The feed records: each
// parse replaces its list wholesale. Copy what you need; a pump may replace any of them.
inline QList<ModuleEntry> gModules;
inline QList<BoardGame> gBoard;
inline QList<LineChange> gLines;
inline QList<NewsItem> gNews;
inline QList<PromotionItem> gPromotions;
inline QList<MessageItem> gMessages;
