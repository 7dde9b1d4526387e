// Stands in for Qt's Wayland platform plug-in where only its metadata is read, never loaded.
#include <QObject>
#include <QtPlugin>

class FakeWaylandPlatform : public QObject
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                          "FakeWaylandPlatform.json")
};

#include "FakeWaylandPlatform.moc"
