/* Side-by-side text difference view: a small jQuery plug-in.
 *
 *   $(el).mergely(options)       two read-only panes in el; options.cmsettings
 *                                go to each CodeMirror editor
 *   $(el).mergely('lhs', text)   the left text
 *   $(el).mergely('rhs', text)   the right text
 *   $(el).mergely('get', side)   the text of a side ('lhs' or 'rhs')
 *   $(el).mergely('changes')     the number of changed blocks
 *
 * Lines that differ are marked by a line diff (longest common subsequence).
 * Without CodeMirror the panes are plain preformatted text.
 */
(function ($) {
  'use strict';

  // The pairs [i, j] of equal lines of a and b, in order.
  function commonLines(a, b) {
    var n = a.length, m = b.length, i, j;
    var len = [];
    for (i = 0; i <= n; i++) { len.push(new Array(m + 1).fill(0)); }
    for (i = n - 1; i >= 0; i--) {
      for (j = m - 1; j >= 0; j--) {
        len[i][j] = a[i] === b[j] ? len[i + 1][j + 1] + 1 : Math.max(len[i + 1][j], len[i][j + 1]);
      }
    }
    var pairs = [];
    i = 0; j = 0;
    while (i < n && j < m) {
      if (a[i] === b[j]) { pairs.push([i, j]); i++; j++; }
      else if (len[i + 1][j] >= len[i][j + 1]) { i++; }
      else { j++; }
    }
    return pairs;
  }

  // Changed blocks: {lhs: [from, to), rhs: [from, to)} line ranges.
  function diffLines(left, right) {
    var a = left.split('\n'), b = right.split('\n');
    var pairs = commonLines(a, b);
    pairs.push([a.length, b.length]);
    var blocks = [], i = 0, j = 0;
    pairs.forEach(function (p) {
      if (p[0] > i || p[1] > j) { blocks.push({ lhs: [i, p[0]], rhs: [j, p[1]] }); }
      i = p[0] + 1; j = p[1] + 1;
    });
    return blocks;
  }

  function Pane(host, settings) {
    this.text = '';
    this.host = host;
    if (window.CodeMirror) {
      var cm = $.extend({ lineNumbers: true, readOnly: true, value: '' }, settings || {});
      this.cm = window.CodeMirror(host, cm);
    } else {
      this.pre = $('<pre class="mergely-plain"></pre>').appendTo(host);
    }
  }
  Pane.prototype.set = function (text) {
    this.text = text;
    if (this.cm) { this.cm.setValue(text); }
    else { this.pre.empty(); }
  };
  Pane.prototype.mark = function (from, to) {
    var k;
    if (this.cm) {
      for (k = from; k < to; k++) { this.cm.addLineClass(k, 'background', 'mergely-changed'); }
      return;
    }
    var lines = this.text.split('\n');
    this.pre.empty();
    for (k = 0; k < lines.length; k++) {
      $('<div></div>').text(lines[k] || '\u00a0').toggleClass('mergely-changed', k >= from && k < to)
        .appendTo(this.pre);
    }
  };
  Pane.prototype.clearMarks = function () {
    if (!this.cm) { return; }
    for (var k = 0; k < this.cm.lineCount(); k++) {
      this.cm.removeLineClass(k, 'background', 'mergely-changed');
    }
  };

  function View(el, options) {
    var $el = $(el).addClass('mergely');
    var left = $('<div class="mergely-pane mergely-lhs"></div>').appendTo($el)[0];
    var right = $('<div class="mergely-pane mergely-rhs"></div>').appendTo($el)[0];
    var settings = (options && options.cmsettings) || {};
    this.lhs = new Pane(left, settings);
    this.rhs = new Pane(right, settings);
    this.blocks = [];
  }
  View.prototype.update = function () {
    var self = this;
    this.blocks = diffLines(this.lhs.text, this.rhs.text);
    this.lhs.clearMarks();
    this.rhs.clearMarks();
    if (!this.lhs.cm) { this.lhs.mark(0, 0); this.rhs.mark(0, 0); }
    this.blocks.forEach(function (b) {
      self.lhs.mark(b.lhs[0], Math.max(b.lhs[1], b.lhs[0]));
      self.rhs.mark(b.rhs[0], Math.max(b.rhs[1], b.rhs[0]));
    });
  };

  $.fn.mergely = function (method, arg) {
    if (typeof method !== 'string') {
      return this.each(function () { $(this).data('mergely', new View(this, method)); });
    }
    var view = this.first().data('mergely');
    if (!view) { return undefined; }
    if (method === 'lhs' || method === 'rhs') {
      view[method].set(String(arg));
      view.update();
      return this;
    }
    if (method === 'get') { return view[arg === 'rhs' ? 'rhs' : 'lhs'].text; }
    if (method === 'changes') { return view.blocks.length; }
    return undefined;
  };
  $.fn.mergely.diffLines = diffLines;
}(jQuery));
