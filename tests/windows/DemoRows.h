/*
 * Builds the rows a module's service would list from the demo layout table, one <Table> row per
 * layout object, so a test window can load the demo sportsbook's objects through a fake worker.
 */
#pragma once

#include "Layouts.h"
#include "ModuleWorker.h"

#include <QString>

// The demo sportsbook's layout of a module, as its service lists it.
inline QString demoRows(int module)
{
    QString rows;
    for (const LayoutObject& o : Layouts::module(module)) {
        // The tip and URL are HTML-escaped so an ampersand or angle bracket in them cannot break
        // the XML the rows are read from.
        rows += ModuleWorker::row(
            o.module, o.component, o.action,
            QString("<Object>%1</Object><Image>%2</Image><Coordenates>%3</Coordenates><X>%4</X><Y>%5</Y>"
                    "<Width>%6</Width><Height>%7</Height><Parent>%8</Parent><Tip>%9</Tip><URL>%10</URL>")
                .arg(o.object)
                .arg(o.image, o.coordenates)
                .arg(o.x)
                .arg(o.y)
                .arg(o.width)
                .arg(o.height)
                .arg(o.parent)
                .arg(o.tip.toHtmlEscaped(), o.url.toHtmlEscaped()));
    }
    return rows;
}
