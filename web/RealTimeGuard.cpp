#include "web/RealTimeGuard.h"

namespace {

// The interfaces that make or drive a peer connection, and WebTransport, which the browser's
// switches already leave out.
// seal(): removes them from one window and watches it for frames. Frames are cleaned when a node
// joins the document (mutation events are dispatched synchronously, before the inserting call
// returns), when a script reaches a frame's window or document through its element, and after
// every call that can put nodes into a shadow tree, where mutation events are not dispatched.
const char *const GuardSource = R"JS(
(function () {
  'use strict';
  var names = ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCIceCandidate',
    'RTCSessionDescription', 'RTCIceTransport', 'RTCDtlsTransport', 'RTCSctpTransport',
    'RTCRtpSender', 'RTCRtpReceiver', 'RTCRtpTransceiver', 'RTCCertificate', 'RTCDTMFSender',
    'RTCPeerConnectionIceEvent', 'RTCDataChannelEvent', 'RTCTrackEvent', 'WebTransport'];
  var sealed = new WeakSet();
  function sealFrames(win) {
    for (var i = 0; i < win.length; i++) seal(win[i]);
  }
  function wrapMethod(proto, name, win) {
    var original = proto && Object.getOwnPropertyDescriptor(proto, name);
    if (!original || typeof original.value !== 'function') return;
    Object.defineProperty(proto, name, Object.assign({}, original, {
      value: function () {
        try { return original.value.apply(this, arguments); } finally { sealFrames(win); }
      }
    }));
  }
  function wrapAccessor(proto, name, win, sealResult) {
    var original = proto && Object.getOwnPropertyDescriptor(proto, name);
    if (!original) return;
    var replaced = Object.assign({}, original);
    if (original.get) replaced.get = function () {
      if (sealResult) sealFrames(win);
      var value = original.get.call(this);
      if (sealResult && value) seal(value.defaultView || value);
      return value;
    };
    if (original.set) replaced.set = function (value) {
      try { original.set.call(this, value); } finally { sealFrames(win); }
    };
    Object.defineProperty(proto, name, replaced);
  }
  function seal(win) {
    var w;
    try { w = win.window; if (!w || sealed.has(w)) return; sealed.add(w); } catch (e) { return; }
    names.forEach(function (name) {
      try { delete w[name]; } catch (e) {}
      try { if (name in w) Object.defineProperty(w, name, { value: undefined }); } catch (e) {}
    });
    try {
      ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement'].forEach(function (type) {
        wrapAccessor(w[type].prototype, 'contentWindow', w, true);
        wrapAccessor(w[type].prototype, 'contentDocument', w, true);
      });
      ['HTMLIFrameElement', 'HTMLObjectElement', 'HTMLEmbedElement'].forEach(function (type) {
        wrapMethod(w[type].prototype, 'getSVGDocument', w);
      });
      ['appendChild', 'insertBefore', 'replaceChild'].forEach(function (name) {
        wrapMethod(w.Node.prototype, name, w);
      });
      ['append', 'prepend', 'after', 'before', 'replaceWith', 'replaceChildren',
       'insertAdjacentElement', 'insertAdjacentHTML'].forEach(function (name) {
        wrapMethod(w.Element.prototype, name, w);
        wrapMethod(w.CharacterData.prototype, name, w);
        wrapMethod(w.DocumentFragment.prototype, name, w);
        wrapMethod(w.Document.prototype, name, w);
      });
      ['insertNode', 'surroundContents'].forEach(function (name) { wrapMethod(w.Range.prototype, name, w); });
      ['write', 'writeln', 'execCommand'].forEach(function (name) { wrapMethod(w.Document.prototype, name, w); });
      wrapAccessor(w.Element.prototype, 'innerHTML', w, false);
      wrapAccessor(w.Element.prototype, 'outerHTML', w, false);
      wrapAccessor(w.ShadowRoot.prototype, 'innerHTML', w, false);
      w.addEventListener('DOMNodeInserted', function () { sealFrames(w); }, true);
    } catch (e) {}
    sealFrames(w);
  }
  seal(window);
})();
)JS";

} // namespace

QWebEngineScript RealTimeGuardScript()
{
    QWebEngineScript Script;
    Script.setName("VemtoRealTimeGuard");
    Script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    Script.setWorldId(QWebEngineScript::MainWorld);
    Script.setRunsOnSubFrames(true);
    Script.setSourceCode(QString::fromUtf8(GuardSource));
    return Script;
}
