#pragma once

#include <QString>

// The request worker's identity on the session bus and in the class registry.
namespace Fetchwell {

inline const QString kClassId = QStringLiteral("{DECED073-4823-4A39-A436-497922EA5EB6}");
inline const QString kProgId = QStringLiteral("Fetchwell.Thread");
inline const QString kBusName = QStringLiteral("org.oddmark.Fetchwell");
inline const QString kFactoryPath = QStringLiteral("/org/oddmark/Fetchwell");
// The program's file name in the program folder.
inline const QString kProgramName = QStringLiteral("fetchwell");

} // namespace Fetchwell
