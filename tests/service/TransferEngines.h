#pragma once

#include "CurlTransfer.h"
#include "HttpTransfer.h"
#include "QtTransfer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// Tests of transfers run over both engines: libcurl (the worker, the updater) and Qt Network (the
// ticker) keep the same rules.
namespace TransferEngines {

struct Engine
{
    const char* name;
    TransferEngine engine;
};

inline void PrintTo(const Engine& engine, std::ostream* out)
{
    *out << engine.name;
}

inline const Engine kAll[] = {{"curl", &CurlTransfer::perform}, {"qt", &QtTransfer::perform}};

inline std::string name(const testing::TestParamInfo<Engine>& info)
{
    return info.param.name;
}

// A fixture whose tests run with the engine of their parameter; the test program's own engine
// comes back at the end.
template <typename Base = testing::Test>
class Over : public Base, public testing::WithParamInterface<Engine>
{
protected:
    Over() : m_previous(transferEngine()) { setTransferEngine(GetParam().engine); }
    ~Over() override { setTransferEngine(m_previous); }

private:
    TransferEngine m_previous;
};

} // namespace TransferEngines

// Runs the fixture's TEST_P tests once per engine.
#define ODDMARK_OVER_TRANSFER_ENGINES(Fixture)                                                                         \
    INSTANTIATE_TEST_SUITE_P(Engines, Fixture, testing::ValuesIn(TransferEngines::kAll), TransferEngines::name)
