#pragma once

#include "Sportsbook.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// The sportsbook's SOAP 1.1 service "Common", answering the way an ASP.NET web service does:
// document/literal, "<method>Response" holding "<method>Result"; data results are data sets.
class SoapService
{
public:
    using Clock = std::function<QDateTime()>;

    struct Reply
    {
        int status = 200;
        std::string body;
        std::string method; // the method asked for, as far as the request named one
    };

    // serviceNamespace is the parameter DK_WS followed by "/Common".
    SoapService(Sportsbook& book, QString serviceNamespace, Clock clock);

    // Answers one POST: its SOAPAction header (with or without quotes) and its body.
    Reply handle(const std::string& soapAction, const std::string& body) const;

    // The service description, with endPoint as the service's address.
    std::string wsdl(const std::string& endPoint) const;

    // A SOAP Fault envelope; code is "Client" or "Server".
    static std::string fault(const std::string& code, const std::string& text);

    static QStringList methodNames();

private:
    Sportsbook& m_book;
    QString m_namespace;
    Clock m_clock;
};
