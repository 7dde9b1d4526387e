#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

class XmlDocument;

// The requesting window as a worker object sees it: the four callbacks, called on the object's
// thread, each returning when the window has handled it. Failures are swallowed.
class FormLink
{
public:
    virtual ~FormLink() = default;
    virtual void DoneURL(const QString& Text, const QString& Caption) = 0;
    virtual void DoneDownload(bool Result, const QString& Caption) = 0;
    // Date: local time, seconds dropped; null for the zero date.
    virtual void DoneFileAttributes(qint32 Size, const QDateTime& Date, const QString& Caption) = 0;
    // Document: nullptr for none; valid only during the call.
    virtual void DoneWebService(const XmlDocument* Document, const QString& Caption) = 0;
};

// A client's progress display, driven by member name.
class ProgressLink
{
public:
    virtual ~ProgressLink() = default;
    // False when the object rejected the value or cannot be reached.
    virtual bool setValue(const QString& member, qint32 value) = 0;
    // No value when the object cannot be read.
    virtual std::optional<qint32> value(const QString& member) = 0;
};
