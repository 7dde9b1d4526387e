#pragma once

// Exit statuses of the registration helper program regentry.
namespace ServerRegistration {

enum HelperStatus
{
    HelperEntryReturned = 0,
    HelperDoesNotLoad = 100,
    HelperNoEntry = 101,
    HelperUsage = 102,
};

} // namespace ServerRegistration
