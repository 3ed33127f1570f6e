// Page script of edit-in-preview (web view). The page reports edits,
// deletions, clicks, pastes and Enter to the program through wxWebKitHost.
// The view runs each script inside a function: the names the stop script
// needs are the window's own.
// The engine runs deferred calls without help: no timer keeps the page
// (and the program) awake while nothing happens. The stop script clears
// the interval by this name.
window.interval = null;
window.wqNearestID=function(node){var n=(node&&node.nodeType==3)?node.parentNode:node;while(n&&!n.id){n=n.parentNode;}return n;};
window.observer = new MutationObserver(function(mutations){
  mutations.forEach(function(m){
    if (m.type=='characterData'){
      var n=wqNearestID(m.target);
      // The whole content of the id element travels, so that the program
      // can turn markup and entities back into document text.
      if (n) wxWebKitHost.OnDOMCharacterDataModified(n.id, n.innerHTML);
    } else if (m.type=='childList'){
      for (var i=0;i<m.removedNodes.length;i++){
        var r=m.removedNodes[i];
        if (r.childNodes&&r.childNodes.length>0&&r.childNodes[0].childNodes&&r.childNodes[0].childNodes.length>0){
          var g=r.childNodes[0].childNodes[0];
          if (g.id) wxWebKitHost.OnDOMNodeDeleted(g.id);
        }
      }
    }
  });
});
observer.observe(document.body,{ childList: true, subtree: true, characterData: true});
window.focushandler=function(event){
  // Marker images call this from their own onclick as well: once per click.
  if (event.wqSeen) return; event.wqSeen=true;
  var n=wqNearestID(event.target);
  if (n) wxWebKitHost.OnDomElementSelected(n.id);
};
window.pastehandler=function(event){event.preventDefault();event.stopPropagation();wxWebKitHost.OnDomPaste();return false;};
window.enterhandler=function(event){
  if (event.keyCode==13){
    event.preventDefault();event.stopPropagation();
    var s=document.getSelection();var n=wqNearestID(s?s.anchorNode:null);
    wxWebKitHost.OnDomNewline(n?n.id:'');
    return false;
  }
};
window.righthandler=function(event){
  if (event.button==2){
    var n=wqNearestID(event.target);var r=document.caretRangeFromPoint(event.x,event.y);
    wxWebKitHost.OnDomRightClick(n?n.id:'', r?r.startOffset:0);
    event.preventDefault();return false;
  }
};
window.cmhandler=function(event){event.preventDefault();return false;};
window.draghandler=function(event){};
// DOMActivate does not reach plain spans in this engine; a click does.
document.body.addEventListener('click', focushandler, true);
document.body.addEventListener('paste', pastehandler, true);
document.body.addEventListener('keypress', enterhandler, true);
document.body.addEventListener('mouseup', righthandler, false);
document.body.addEventListener('contextmenu', cmhandler, false);
