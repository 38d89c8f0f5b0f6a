#pragma once

#include "serve/page/page_assets.h"
#include "serve/routes.h"

namespace bio {

// GET /: the page, in the language the browser prefers, for today's date of processing.
Handler PageHandler();

// The page's style sheet or icon, from the program itself.
Handler PageAssetHandler(const PageAsset& asset);

}  // namespace bio
