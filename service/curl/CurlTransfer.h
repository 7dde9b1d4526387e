#pragma once

#include "HttpTransfer.h"

// The libcurl engine, for the programs without a GUI stack of their own (the worker, the updater).
namespace CurlTransfer {

HttpReply perform(const TransferRequest& request);
// Makes it the engine of the process.
void use();

} // namespace CurlTransfer
