#pragma once

#include <QtGlobal>

#include <chrono>

// How much a server can make us hold and how long it can make us wait. One set for the process;
// tests set small values to show what happens at the limit.
struct TransferLimits
{
    // A page or SOAP reply held in memory.
    qint64 replyBytes = qint64(8) * 1024 * 1024;
    // One downloaded file, held in memory until it is complete; also the largest package read.
    qint64 downloadBytes = qint64(96) * 1024 * 1024;
    // The unpacked data of one package (its U): a module's skins and sounds, or a version's programs.
    qint64 unpackedBytes = qint64(160) * 1024 * 1024;
    // One callback's text on the bus, well below the 128 MiB the bus protocol carries at most;
    // the worker sends the failure callback in place of a larger one.
    qint64 callbackBytes = qint64(64) * 1024 * 1024;

    // Total time of one request by kind; the no-data time-out of InternetSettings applies as well.
    std::chrono::milliseconds pageDeadline{std::chrono::minutes(2)};
    std::chrono::milliseconds soapDeadline{std::chrono::minutes(2)};
    std::chrono::milliseconds headDeadline{std::chrono::minutes(1)};
    std::chrono::milliseconds downloadDeadline{std::chrono::minutes(20)};
    // The low-speed rule of every request: fewer than lowSpeedBytes a second over a stretch of
    // lowSpeedTime ends it as failed. A trickle that keeps the no-data time-out away fails within
    // about two stretches; a slow but steady line (30 KB a minute and more) still gets there.
    qint64 lowSpeedBytes = 512;
    std::chrono::milliseconds lowSpeedTime{std::chrono::minutes(1)};
};

TransferLimits transferLimits();
void setTransferLimits(const TransferLimits& limits);

// Sets limits for one scope and puts the previous ones back at its end (tests).
class ScopedTransferLimits
{
public:
    explicit ScopedTransferLimits(const TransferLimits& limits);
    ~ScopedTransferLimits();
    ScopedTransferLimits(const ScopedTransferLimits&) = delete;
    ScopedTransferLimits& operator=(const ScopedTransferLimits&) = delete;

private:
    TransferLimits m_previous;
};
