/*
 * Serves the page's style sheet and icon from constants built into the program. kAssets pairs each
 * path with its content type and bytes, and PageAssetAt looks a request path up among them. The
 * style sheet's colours hold the contrast its comment gives, and the icon draws three curves
 * inside a rounded frame.
 */
#include "serve/page/page_assets.h"

namespace bio {

namespace {

// Text and links at 7:1 and more against their backgrounds, the refusal's red at 7.7:1, the
// focus outline at 3:1 at least against everything it borders.
constexpr char kStyleSheet[] = R"css(:root {
  color: #1b1b1b;
  background: #ffffff;
  font-family: "Liberation Sans", Arial, sans-serif;
  line-height: 1.5;
}
body { margin: 0 auto; max-width: 60rem; padding: 1rem; }
h1 { font-size: 1.6rem; margin: 0 0 0.5rem; }
h2 { font-size: 1.25rem; margin: 1.5rem 0 0.5rem; }
a { color: #0b4ea2; }
a:visited { color: #5a2a82; }
a:focus-visible, input:focus-visible, button:focus-visible {
  outline: 3px solid #1b1b1b;
  outline-offset: 2px;
}
fieldset { border: 1px solid #6b6b6b; margin: 0 0 1rem; padding: 0.5rem 1rem 1rem; }
legend { font-weight: bold; padding: 0 0.25rem; }
.field { margin: 0.5rem 0; }
.field label, .date label { display: block; }
.date { display: flex; flex-wrap: wrap; gap: 1rem; }
input {
  font: inherit;
  color: #1b1b1b;
  background: #ffffff;
  border: 1px solid #595959;
  padding: 0.25rem 0.4rem;
}
input.digits2 { width: 3.5rem; }
input.digits4 { width: 5.5rem; }
input.text { width: 20rem; max-width: 100%; }
input[aria-invalid="true"] { border: 2px solid #a00000; }
.hint { color: #4a4a4a; margin: 0.25rem 0; }
.refusal {
  color: #a00000;
  border-left: 4px solid #a00000;
  padding: 0.25rem 0.75rem;
  margin: 0.5rem 0;
  background: #ffffff;
}
.refusal p { margin: 0.25rem 0; }
button {
  font: inherit;
  color: #ffffff;
  background: #0b4ea2;
  border: 2px solid #0b4ea2;
  padding: 0.4rem 1.2rem;
  cursor: pointer;
}
img.chart { display: block; max-width: 100%; height: auto; border: 1px solid #6b6b6b; }
nav.months ul, ul.links { padding-left: 1.25rem; }
table { border-collapse: collapse; margin: 0.5rem 0; }
caption { text-align: left; font-weight: bold; padding: 0.25rem 0; }
th, td { border: 1px solid #8a8a8a; padding: 0.15rem 0.6rem; text-align: right; }
thead th { background: #ececec; }
dl.critical dt { font-weight: bold; }
dl.critical dd { margin: 0 0 0.5rem 1rem; }
)css";

// Three cycles over a frame, in the chart's colours darkened to 3:1 against white.
constexpr char kIcon[] = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32">
<rect x="1" y="1" width="30" height="30" rx="4" fill="#ffffff" stroke="#1b1b1b" stroke-width="2"/>
<path d="M4 16 C8 4 12 4 16 16 S24 28 28 16" fill="none" stroke="#1f5fbf" stroke-width="2.5"/>
<path d="M4 16 C9 26 14 26 18 16 S26 6 28 10" fill="none" stroke="#1d7a2e" stroke-width="2.5"/>
<path d="M4 12 C10 6 16 10 20 18 S26 24 28 22" fill="none" stroke="#b3261e" stroke-width="2.5"/>
</svg>
)svg";

// sizeof counts the array's closing NUL, so one is taken off: the bytes served end at the raw
// string's last newline. Each path is one of the two constants declared beside PageAsset, so the
// two stay in step.
constexpr PageAsset kAssets[] = {
    {kStyleSheetPath, "text/css; charset=utf-8", {kStyleSheet, sizeof kStyleSheet - 1}},
    {kIconPath, "image/svg+xml", {kIcon, sizeof kIcon - 1}},
};

}  // namespace

// Scans both entries and compares the whole path byte for byte. So /page/style.css?x, or a path
// with a trailing slash, finds nothing and yields null.
const PageAsset* PageAssetAt(QByteArrayView path) {
    for (const PageAsset& asset : kAssets) {
        if (path == asset.path) {
            return &asset;
        }
    }
    return nullptr;
}

}  // namespace bio
