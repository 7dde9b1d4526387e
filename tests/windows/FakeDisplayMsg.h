#pragma once

#include "DisplayMsgInterface.h"

// A stand-in for the pop-up library's object: reference counted, with no other interface, and a
// balloon or an alert that does nothing until a test's fake overrides it.
class FakeDisplayMsg : public _DisplayMsg
{
public:
    Inproc::Result QueryInterface(const char*, void** object) override
    {
        *object = nullptr;
        return Inproc::NoInterface;
    }
    unsigned long AddRef() override { return ++m_refs; }
    unsigned long Release() override
    {
        const unsigned long left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    void popUpBalloon(const QString&, const QString&, IconType, bool, qint16, qint16, const QString&, bool, qint16,
                      qint16, bool, const QString&, bool, const QString&, bool, const QString&, QObject*, bool, qint16,
                      const QString&, const QVariant&) override
    {}
    QString DisplayAlert(QObject*, const QString&, qint32, qint16, qint16, const QVariant&, quint32, quint32, qint32,
                         quint32) override
    {
        return {};
    }

protected:
    // Only the last Release deletes the object.
    virtual ~FakeDisplayMsg() = default;

private:
    unsigned long m_refs = 1;
};
