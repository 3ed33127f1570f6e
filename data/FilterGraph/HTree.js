// HTree draws a tree of labelled boxes into a page element: a tidy layout
// in the manner of Walker's algorithm, boxes on a canvas, Bezier links,
// one selected node and collapsible subtrees. Labels are plain text.
function HTree(name, elementId) {
	this.name = name;
	this.elementId = elementId;
	this.config = {
		iMaxDepth: 100,
		iLevelSeparation: 40,
		iSiblingSeparation: 40,
		iSubtreeSeparation: 80,
		iRootOrientation: HTree.RO_TOP,
		defaultNodeWidth: 80,
		defaultNodeHeight: 40,
		linkType: 'M',
		useTarget: true,
		nodeFill: HTree.NF_FLAT,
		colorStyle: HTree.CS_NODE,
		levelColors: ['#5555FF', '#8888FF', '#AAAAFF', '#CCCCFF'],
		levelBorderColors: ['#5555FF', '#8888FF', '#AAAAFF', '#CCCCFF'],
		nodeColor: '#CCCCFF',
		nodeBorderColor: '#CCCCFF',
		nodeSelColor: '#FFFFCC',
		linkColor: 'blue',
		selectMode: HTree.SL_SINGLE,
		canvasWidth: 2000,
		canvasHeight: 2000,
		margin: 10
	};
	this.nodes = [];
	this.byId = {};
	this.root = new HTree.Node(-1, null, '', 2, 2);
	this.root.level = -1;
}

HTree.RO_TOP = 0;
HTree.RO_BOTTOM = 1;
HTree.RO_RIGHT = 2;
HTree.RO_LEFT = 3;
HTree.NF_GRADIENT = 0;
HTree.NF_FLAT = 1;
HTree.CS_NODE = 0;
HTree.CS_LEVEL = 1;
HTree.SL_MULTIPLE = 0;
HTree.SL_SINGLE = 1;
HTree.SL_NONE = 2;

HTree.Node = function (id, pid, dsc, w, h, c, bc, target, meta) {
	this.id = id;
	this.pid = pid;
	this.dsc = dsc;
	this.w = w;
	this.h = h;
	this.c = c;
	this.bc = bc;
	this.target = target;
	this.meta = meta;
	this.parent = null;
	this.children = [];
	this.collapsed = false;
	this.selected = false;
	this.level = 0;
	this.prelim = 0;
	this.modifier = 0;
	this.leftNeighbor = null;
	this.x = 0;
	this.y = 0;
};

HTree.Node.prototype.isLeaf = function () {
	return this.children.length === 0 || this.collapsed;
};
HTree.Node.prototype.leftSibling = function () {
	if (!this.parent) return null;
	var i = this.parent.children.indexOf(this);
	return i > 0 ? this.parent.children[i - 1] : null;
};
HTree.Node.prototype.firstChild = function () {
	return this.children.length ? this.children[0] : null;
};
HTree.Node.prototype.lastChild = function () {
	return this.children.length ? this.children[this.children.length - 1] : null;
};

HTree.prototype.add = function (id, pid, dsc, w, h, c, bc, target, meta) {
	var n = new HTree.Node(id, pid, dsc === undefined || dsc === null ? '' : String(dsc),
		w || this.config.defaultNodeWidth, h || this.config.defaultNodeHeight,
		c || this.config.nodeColor, bc || this.config.nodeBorderColor, target || '', meta || '');
	var parent = pid === -1 ? this.root : this.byId[pid];
	if (!parent) parent = this.root;
	n.parent = parent;
	parent.children.push(n);
	this.nodes.push(n);
	this.byId[id] = n;
	return n;
};

// Extent of a node along its level (across the levels for its depth).
HTree.prototype._along = function (n) {
	var o = this.config.iRootOrientation;
	return o === HTree.RO_LEFT || o === HTree.RO_RIGHT ? n.h : n.w;
};
HTree.prototype._across = function (n) {
	var o = this.config.iRootOrientation;
	return o === HTree.RO_LEFT || o === HTree.RO_RIGHT ? n.w : n.h;
};

HTree.prototype._setLevels = function (n, level, last) {
	n.level = level;
	n.leftNeighbor = last[level] || null;
	last[level] = n;
	if (level >= 0) {
		var e = this._across(n);
		if (this.levelExtent[level] === undefined || this.levelExtent[level] < e) this.levelExtent[level] = e;
	}
	if (n.collapsed || level >= this.config.iMaxDepth) return;
	for (var i = 0; i < n.children.length; i++) this._setLevels(n.children[i], level + 1, last);
};

HTree.prototype._leftMost = function (n, level, maxLevel) {
	if (level >= maxLevel) return n;
	if (n.isLeaf()) return null;
	for (var i = 0; i < n.children.length; i++) {
		var m = this._leftMost(n.children[i], level + 1, maxLevel);
		if (m) return m;
	}
	return null;
};

HTree.prototype._firstWalk = function (n, level) {
	var cfg = this.config;
	n.prelim = 0;
	n.modifier = 0;
	var left = n.leftSibling();
	if (n.isLeaf() || level >= cfg.iMaxDepth) {
		n.prelim = left ? left.prelim + this._along(left) + cfg.iSiblingSeparation : 0;
		return;
	}
	for (var i = 0; i < n.children.length; i++) this._firstWalk(n.children[i], level + 1);
	var first = n.firstChild(), last = n.lastChild();
	var mid = (first.prelim + last.prelim + this._along(last)) / 2 - this._along(n) / 2;
	if (left) {
		n.prelim = left.prelim + this._along(left) + cfg.iSiblingSeparation;
		n.modifier = n.prelim - mid;
		this._apportion(n, level);
	} else {
		n.prelim = mid;
	}
};

// Pushes the subtree of n away from its left neighbours' subtrees where
// their contours come closer than the subtree separation, spreading the
// shift over the siblings in between.
HTree.prototype._apportion = function (n, level) {
	var cfg = this.config;
	var leftmost = n.firstChild();
	var neighbor = leftmost ? leftmost.leftNeighbor : null;
	var depth = 1, depthToStop = cfg.iMaxDepth - level;
	while (leftmost && neighbor && depth <= depthToStop) {
		var rightMod = 0, leftMod = 0, aLeft = leftmost, aNeighbor = neighbor;
		for (var i = 0; i < depth; i++) {
			aLeft = aLeft.parent;
			aNeighbor = aNeighbor.parent;
			rightMod += aLeft.modifier;
			leftMod += aNeighbor.modifier;
		}
		var gap = neighbor.prelim + leftMod + this._along(neighbor) + cfg.iSubtreeSeparation - (leftmost.prelim + rightMod);
		if (gap > 0) {
			var aux = n, count = 0;
			while (aux && aux !== aNeighbor) {
				count++;
				aux = aux.leftSibling();
			}
			if (aux) {
				var move = n, single = gap / count;
				while (move !== aNeighbor) {
					move.prelim += gap;
					move.modifier += gap;
					gap -= single;
					move = move.leftSibling();
				}
			}
		}
		depth++;
		leftmost = leftmost.isLeaf() ? this._leftMost(n, 0, depth) : leftmost.firstChild();
		neighbor = leftmost ? leftmost.leftNeighbor : null;
	}
};

HTree.prototype._secondWalk = function (n, level, modsum) {
	if (level >= 0) {
		var along = n.prelim + modsum;
		var across = this.levelStart[level];
		var o = this.config.iRootOrientation;
		if (o === HTree.RO_LEFT || o === HTree.RO_RIGHT) {
			n.x = across;
			n.y = along;
		} else {
			n.x = along;
			n.y = across;
		}
	}
	if (n.collapsed || level + 1 > this.config.iMaxDepth) return;
	for (var i = 0; i < n.children.length; i++) this._secondWalk(n.children[i], level + 1, modsum + n.modifier);
};

HTree.prototype._layout = function () {
	var cfg = this.config;
	this.levelExtent = [];
	this._setLevels(this.root, -1, {});
	this.levelStart = [];
	var at = 0;
	for (var l = 0; l < this.levelExtent.length; l++) {
		this.levelStart[l] = at;
		at += this.levelExtent[l] + cfg.iLevelSeparation;
	}
	this._firstWalk(this.root, -1);
	this._secondWalk(this.root, -1, -this.root.prelim);
	var vis = this._visible(), minX = Infinity, minY = Infinity;
	for (var i = 0; i < vis.length; i++) {
		minX = Math.min(minX, vis[i].x);
		minY = Math.min(minY, vis[i].y);
	}
	for (i = 0; i < vis.length; i++) {
		vis[i].x += cfg.margin - minX;
		vis[i].y += cfg.margin - minY;
	}
};

HTree.prototype._visible = function () {
	var out = [], stack = this.root.children.slice().reverse();
	while (stack.length) {
		var n = stack.pop();
		if (n.level >= this.config.iMaxDepth) continue;
		out.push(n);
		if (!n.collapsed)
			for (var i = n.children.length - 1; i >= 0; i--) stack.push(n.children[i]);
	}
	return out;
};

HTree.prototype._fill = function (n) {
	var cfg = this.config;
	if (n.selected) return cfg.nodeSelColor;
	if (cfg.colorStyle === HTree.CS_LEVEL) return cfg.levelColors[n.level % cfg.levelColors.length];
	return n.c;
};
HTree.prototype._border = function (n) {
	var cfg = this.config;
	if (cfg.colorStyle === HTree.CS_LEVEL) return cfg.levelBorderColors[n.level % cfg.levelBorderColors.length];
	return n.bc;
};

HTree.prototype._roundRect = function (ctx, x, y, w, h, r) {
	ctx.beginPath();
	ctx.moveTo(x + r, y);
	ctx.lineTo(x + w - r, y);
	ctx.quadraticCurveTo(x + w, y, x + w, y + r);
	ctx.lineTo(x + w, y + h - r);
	ctx.quadraticCurveTo(x + w, y + h, x + w - r, y + h);
	ctx.lineTo(x + r, y + h);
	ctx.quadraticCurveTo(x, y + h, x, y + h - r);
	ctx.lineTo(x, y + r);
	ctx.quadraticCurveTo(x, y, x + r, y);
	ctx.closePath();
};

HTree.prototype._link = function (ctx, p, c) {
	var cfg = this.config, half = cfg.iLevelSeparation / 2;
	var x1 = p.x + p.w, y1 = p.y + p.h / 2, x2 = c.x, y2 = c.y + c.h / 2;
	ctx.beginPath();
	ctx.moveTo(x1, y1);
	if (cfg.linkType === 'B') ctx.bezierCurveTo(x2 - half, y1, x2 - half, y2, x2, y2);
	else ctx.lineTo(x2, y2);
	ctx.stroke();
};

HTree.prototype.UpdateTree = function () {
	var host = document.getElementById(this.elementId);
	if (!host) return;
	this._layout();
	var cfg = this.config, self = this;
	while (host.firstChild) host.removeChild(host.firstChild);
	var canvas = document.createElement('canvas');
	canvas.width = cfg.canvasWidth;
	canvas.height = cfg.canvasHeight;
	canvas.style.position = 'absolute';
	canvas.style.left = '0px';
	canvas.style.top = '0px';
	host.appendChild(canvas);
	var ctx = canvas.getContext('2d');
	var vis = this._visible();
	ctx.strokeStyle = cfg.linkColor;
	ctx.lineWidth = 1;
	for (var i = 0; i < vis.length; i++)
		if (vis[i].parent && vis[i].parent !== this.root) this._link(ctx, vis[i].parent, vis[i]);
	for (i = 0; i < vis.length; i++) {
		var n = vis[i];
		ctx.fillStyle = this._fill(n);
		ctx.strokeStyle = this._border(n);
		this._roundRect(ctx, n.x, n.y, n.w, n.h, 5);
		ctx.fill();
		ctx.stroke();
		var label = document.createElement('div');
		label.className = 'econode';
		label.style.left = n.x + 'px';
		label.style.top = n.y + 'px';
		label.style.width = (n.w - 4) + 'px';
		label.style.height = (n.h - 4) + 'px';
		label.style.overflow = 'hidden';
		label.style.cursor = 'pointer';
		label.textContent = n.dsc;
		label.setAttribute('data-id', n.id);
		label.onclick = (function (node) { return function () { self.selectNode(node.id); }; })(n);
		host.appendChild(label);
		if (n.children.length) {
			var t = document.createElement('div');
			t.className = 'htoggle';
			t.style.position = 'absolute';
			t.style.fontFamily = 'Verdana, Geneva, Arial, Helvetica, sans-serif';
			t.style.left = (n.x + n.w - 12) + 'px';
			t.style.top = (n.y + n.h - 12) + 'px';
			t.style.width = '8px';
			t.style.height = '8px';
			t.style.fontSize = '8pt';
			t.style.lineHeight = '8px';
			t.style.cursor = 'pointer';
			t.textContent = n.collapsed ? '+' : '\u2212';
			t.onclick = (function (node) { return function () { self.collapseNode(node.id); }; })(n);
			host.appendChild(t);
		}
	}
};

HTree.prototype.selectNode = function (id) {
	var cfg = this.config;
	if (cfg.selectMode === HTree.SL_NONE) return;
	var n = this.byId[id];
	if (!n) return;
	if (cfg.selectMode === HTree.SL_SINGLE)
		for (var i = 0; i < this.nodes.length; i++)
			if (this.nodes[i] !== n) this.nodes[i].selected = false;
	n.selected = !n.selected;
	this.UpdateTree();
};

HTree.prototype.collapseNode = function (id) {
	var n = this.byId[id];
	if (!n || !n.children.length) return;
	n.collapsed = !n.collapsed;
	this.UpdateTree();
};

// The laid-out boxes as "id,x,y,w,h" lines, for checks from the host.
HTree.prototype.Describe = function () {
	var vis = this._visible(), out = [];
	for (var i = 0; i < vis.length; i++)
		out.push([vis[i].id, Math.round(vis[i].x), Math.round(vis[i].y), vis[i].w, vis[i].h].join(','));
	return out.join(';');
};
