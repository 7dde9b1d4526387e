#pragma once

#include "HttpTransfer.h"

// The Qt Network engine, for the ticker: it has Qt's stack loaded anyway, so it keeps no second
// HTTP stack. Each request runs on a thread of its own while the caller waits, as with libcurl, so
// no events of the caller's thread run during it.
namespace QtTransfer {

HttpReply perform(const TransferRequest& request);
// Makes it the engine of the process.
void use();

} // namespace QtTransfer
