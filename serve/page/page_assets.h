#pragma once

#include <QByteArrayView>

namespace bio {

// The page's own files, compiled into the program: nothing is read from the disk to answer.
struct PageAsset {
    const char* path;
    const char* contentType;
    QByteArrayView bytes;
};

// The style sheet and the icon; null for another path.
const PageAsset* PageAssetAt(QByteArrayView path);

inline constexpr const char* kStyleSheetPath = "/page/style.css";
inline constexpr const char* kIconPath = "/page/icon.svg";

}  // namespace bio
