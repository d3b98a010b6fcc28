/*
 * Two raw string literals that PageHtml pastes into the page's style and script elements, so
 * neither may contain the closing tag of its element or a parenthesis followed by a double quote,
 * which would end the literal. They are tied to each other and to the markup built in
 * HtmlReport.cpp and NodeDumpTree.cpp by class names, ids and the --cut property: a name changed
 * in one place has to change in the others. Being inline, the constants can be included by several
 * sources without clashing.
 */
#pragma once
// The HTML report's style and script, the same in the page beside its files and in the
// single page. The script fills the embedded pictures in (data-picture), opens a picture
// at full size on a click (a dialog), moves the slider of a mismatch (the actual picture
// over the expected one, cut at the slider) and blinks between the two.
namespace desktop {

// The expected picture gives the stage its height and the actual one lies over it. --cut is the
// part of the actual picture left visible from the left edge: at 30% the inset trims 70% off its
// right side, where the expected picture then shows, and the cut line stands at the same 30%. Its
// start of 50% matches the slider's first value. The target rule has two selectors because a node
// with children is drawn as a summary and one without as a leaf.
inline constexpr const char* kReportStyle = R"(
body { font: 14px/1.4 system-ui, sans-serif; margin: 2em; color: #222; }
h1 { font-size: 1.4em; } .sum { margin-bottom: 1.5em; }
details.flow { border: 1px solid #ccc; border-radius: 6px; margin: .6em 0; padding: .4em .8em; }
details.flow > summary { cursor: pointer; font-weight: 600; }
.badge.passed { color: #17752d; } .badge.failed, .badge.error, pre.message { color: #b3261e; }
.badge { display: inline-block; min-width: 4em; }
pre { background: #f5f5f5; padding: .6em; overflow: auto; max-height: 30em; white-space: pre-wrap; }
table { border-collapse: collapse; margin: .5em 0; } td, th { padding: .15em .6em; text-align: left; vertical-align: top; }
tr.failed td { background: #fde8e6; } td.num { text-align: right; font-variant-numeric: tabular-nums; }
figure { display: inline-block; margin: .4em; vertical-align: top; }
figcaption { font-size: .85em; color: #555; }
img.zoom { max-width: 270px; border: 1px solid #aaa; cursor: zoom-in; }
td img.zoom { max-width: 90px; max-height: 90px; }
.compare { display: inline-block; margin: .4em; vertical-align: top; }
.stage { position: relative; width: 360px; max-width: 100%; border: 1px solid #aaa; --cut: 50%; }
.stage img { display: block; width: 100%; }
.stage img.actual { position: absolute; left: 0; top: 0; clip-path: inset(0 calc(100% - var(--cut)) 0 0); }
.stage.blink-off img.actual { visibility: hidden; }
.stage .cut { position: absolute; top: 0; bottom: 0; left: var(--cut); border-left: 2px solid #e0f; pointer-events: none; }
.stage .mask { position: absolute; border: 2px dashed #1565c0; background: rgba(21,101,192,.15); pointer-events: none; }
.controls { display: flex; gap: .6em; align-items: center; margin: .3em 0; }
.controls input { flex: 1; }
ul.tree { font: 12px/1.5 ui-monospace, monospace; list-style: none; padding-left: 0; }
ul.tree ul { list-style: none; padding-left: 1.2em; margin: 0; }
ul.tree summary { cursor: pointer; }
ul.tree .kind, ul.tree .tag { color: #666; } ul.tree .text { color: #0b5394; }
ul.tree .state { color: #999; font-style: italic; }
ul.tree li.target > details > summary, ul.tree li.target > .leaf { background: #ffe082; outline: 2px solid #b3261e; }
details.fold > summary { cursor: pointer; color: #444; }
dialog#full { padding: 0; border: 0; max-width: 96vw; max-height: 96vh; overflow: auto; }
dialog#full img { display: block; cursor: zoom-out; }
)";

// Everything runs once, as the script is reached. One click listener on the document serves all
// zoomable pictures. In a comparison, timer is null unless it is blinking: starting sets --cut to
// 100% so that the actual picture covers the stage, then toggles blink-off every 500 ms to hide
// and show it. Stopping must also remove that class, or the actual picture could stay hidden, and
// puts --cut back to the slider's value.
inline constexpr const char* kReportScript = R"(
(function () {
  var table = document.getElementById('pictures');
  var pictures = table ? JSON.parse(table.textContent) : {};
  document.querySelectorAll('img[data-picture]').forEach(function (img) {
    img.src = pictures[img.getAttribute('data-picture')];
  });
  var full = document.getElementById('full');
  var fullImg = document.getElementById('full-img');
  document.addEventListener('click', function (event) {
    var img = event.target.closest ? event.target.closest('img.zoom') : null;
    if (img) {
      fullImg.src = img.src;
      fullImg.alt = img.alt;
      full.showModal();
    } else if (event.target === fullImg || event.target === full) {
      full.close();
    }
  });
  document.querySelectorAll('.compare').forEach(function (compare) {
    var stage = compare.querySelector('.stage');
    var slider = compare.querySelector('input.slider');
    var blink = compare.querySelector('button.blink');
    var timer = null;
    slider.addEventListener('input', function () {
      stage.style.setProperty('--cut', slider.value + '%');
    });
    blink.addEventListener('click', function () {
      if (timer) {
        clearInterval(timer);
        timer = null;
        stage.classList.remove('blink-off');
        stage.style.setProperty('--cut', slider.value + '%');
        blink.textContent = 'Blink';
        return;
      }
      stage.style.setProperty('--cut', '100%');
      timer = setInterval(function () { stage.classList.toggle('blink-off'); }, 500);
      blink.textContent = 'Stop';
    });
  });
})();
)";

}  // namespace desktop
