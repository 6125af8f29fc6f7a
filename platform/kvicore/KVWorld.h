// What a world file gives the platform application object: trees, folders and profile defaults.
// Internal to kvicore; the format is described at the top of KVWorld.cpp.
#pragma once

#include "KVTree.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

struct KVWorld
{
    QString path;                            // absolute path of the file; empty for the built-in defaults
    std::shared_ptr<KVNode> config;          // root of the configuration tree (IConfigParam)
    std::shared_ptr<KVNode> params;          // root of the parameter tree (IParam)
    std::shared_ptr<KVNode> profileDefaults; // children are profile sections
    QMap<QString, QString> dirs;             // standard folders by lower-cased name, ';'-separated
    QString interiorFolder;                  // absolute, native separators
    int interiorMode = 0;

    // The built-in defaults: empty trees, no standard folders, the per-user folder, mode 0.
    static std::shared_ptr<const KVWorld> defaults();
    // Reads a world file. On failure answers null and puts the reason into *error.
    static std::shared_ptr<const KVWorld> load(const QString &filePath, QString *error);
    // Reads the text of a world file kept at `path` (absolute; relative folders are taken
    // from its folder). On failure answers null and puts the reason into *error.
    static std::shared_ptr<const KVWorld> parse(const QByteArray &bytes, const QString &path, QString *error);
};

// The per-user folder of the platform: <generic config folder>/Mereton/Quadrel.
QString kvUserFolder();
// The per-user profile file: <generic config folder>/Mereton/Quadrel-profile.ini.
QString kvProfileFile();
