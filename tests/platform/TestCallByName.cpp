/*
 * Checks CallByName, which calls an invokable method or slot of a QObject by name with a
 * QVariantList of arguments and returns an Outcome. Host records each call it gets in a string
 * list, so a test can see what arrived. DerivedHost declares Twice again, so a test can see which
 * of the two members a call reaches. The tests cover reference parameters written back to the
 * list, the outcome for each kind of failure, the returned value, and null arguments arriving as
 * the parameter type's default.
 */
#include "CallByName.h"

#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class Host : public QObject
{
    Q_OBJECT
public:
    QStringList calls;

    // Both parameters are non-const references, so the test expects what this changes to come back
    // through the argument list.
    Q_INVOKABLE void MsgBack(QVariant& itemData, bool& flag)
    {
        calls << QStringLiteral("MsgBack(%1,%2)").arg(itemData.toString()).arg(flag);
        flag = false;
        itemData = QStringLiteral("seen");
    }
    Q_INVOKABLE void Note(const QString& text, int number) { calls << text + QString::number(number); }
    Q_INVOKABLE int Twice(int value) { return value * 2; }
    Q_INVOKABLE void Throws() { throw std::runtime_error("inside the host"); }

public slots:
    // This is a plain slot, not Q_INVOKABLE, so the test shows that slots can be called by name
    // too.
    void Renamed(QString& text) { text = text.toUpper(); }
};

class DerivedHost : public Host
{
    Q_OBJECT
public:
    // Returns three times the value, so a result of 15 for 5 shows the derived member ran rather
    // than Host::Twice.
    Q_INVOKABLE int Twice(int value) { return value * 3; }
};

TEST(CallByName, ReferenceParametersAreWrittenBackAndValueParametersAreNot)
{
    Host host;
    QVariantList args{QStringLiteral("key"), true};
    EXPECT_EQ(CallByName::call(&host, "MsgBack", args), CallByName::Outcome::Called);
    EXPECT_EQ(host.calls, QStringList{"MsgBack(key,1)"});
    EXPECT_EQ(args.at(0).toString(), "seen");
    EXPECT_EQ(args.at(1).toBool(), false);

    QVariantList text{QStringLiteral("abc")};
    EXPECT_EQ(CallByName::call(&host, "Renamed", text), CallByName::Outcome::Called);
    EXPECT_EQ(text.at(0).toString(), "ABC");

    QVariantList values{QStringLiteral("n"), QStringLiteral("7")};
    EXPECT_EQ(CallByName::call(&host, "Note", values), CallByName::Outcome::Called);
    EXPECT_EQ(host.calls.last(), "n7");
    // Note takes the text by const reference and the number by value, so the "7" is converted for
    // the call but stays a string in the list.
    EXPECT_EQ(values.at(1), QVariant(QStringLiteral("7")));
}

TEST(CallByName, OutcomeTable)
{
    Host host;
    struct Case
    {
        QObject* target;
        const char* member;
        QVariantList args;
        CallByName::Outcome outcome;
    };
    const Case cases[] = {
        {&host, "MsgBack", {1}, CallByName::Outcome::NoMember},         // another argument count
        {&host, "Missing", {}, CallByName::Outcome::NoMember},          // no such member
        {nullptr, "MsgBack", {1, true}, CallByName::Outcome::NoMember}, // host gone
        {&host, "Note", {QStringLiteral("x"), QStringLiteral("not a number")}, CallByName::Outcome::Failed},
        {&host, "Throws", {}, CallByName::Outcome::Failed},
        {&host, "Twice", {QStringLiteral("21")}, CallByName::Outcome::Called},
    };
    for (const Case& c : cases) {
        QVariantList args = c.args;
        EXPECT_EQ(CallByName::call(c.target, c.member, args), c.outcome) << c.member;
    }
}

TEST(CallByName, ResultAndOverridingMember)
{
    DerivedHost host;
    QVariantList args{5};
    QVariant result;
    EXPECT_EQ(CallByName::call(&host, "Twice", args, &result), CallByName::Outcome::Called);
    EXPECT_EQ(result.toInt(), 15);
    EXPECT_TRUE(CallByName::hasMember(&host, "MsgBack", 2));
    EXPECT_FALSE(CallByName::hasMember(&host, "MsgBack", 1));
}

TEST(CallByName, MissingArgumentStartsAsTheParameterTypesDefault)
{
    Host host;
    QVariantList args{QVariant(), QVariant()};
    // Two null QVariants reach the member as an empty string and false, so the recorded call reads
    // "MsgBack(,0)".
    EXPECT_EQ(CallByName::call(&host, "MsgBack", args), CallByName::Outcome::Called);
    EXPECT_EQ(host.calls, QStringList{"MsgBack(,0)"});
}

} // namespace

#include "TestCallByName.moc"
