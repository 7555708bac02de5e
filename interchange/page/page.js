"use strict";
// Narrows the records shown as the search box is typed in: every word must stand in the
// recipe, the category or the source, in any order, letters folded as the data's table folds
// them ("quoted words" are one piece with their blanks). Only what is already on the page is
// hidden and shown again.
//
// The rows lie in blocks (groups of the table's rows, the sections of the view by source) that
// the browser lays out only near the screen. A key brings at once the first blocks of the
// table up to date, which fill the screen as the box is typed in; the others follow a few at a
// time after the key (their rows, and the height they take while off the screen), so that a
// key costs little more than the search of the texts.
(() => {
  const data = JSON.parse(document.getElementById("records-data").textContent);
  const fold = new Map(Object.entries(data.fold));
  const foldText = (text) => {
    let folded = "";
    for (const character of text) {
      let form = fold.get(character);
      if (form === undefined) {
        // What the code page lacks cannot stand in a record but as its plain letter.
        form = character.normalize("NFD").replace(/\p{M}/gu, "").toLowerCase();
      }
      folded += form;
    }
    return folded;
  };
  // One text a record, the fields apart by a line feed that no word holds; a blank after each,
  // as the blanks that fill a field's column.
  const haystacks = data.records.map((fields) => fields.slice(0, 3).map((field) => `${foldText(field)} `).join("\n"));
  const recordCount = haystacks.length;
  const number = new Intl.NumberFormat("en");
  const wanted = new Uint8Array(recordCount).fill(1);
  let shownCount = recordCount;

  const blocks = [];
  const tableBlockOf = new Int32Array(recordCount);
  const sourceBlockOf = new Int32Array(recordCount);
  const addBlock = (element, members, records, heading, blockOf) => {
    records.forEach((record) => { blockOf[record] = blocks.length; });
    blocks.push({ element, members, records, heading, shown: members.length });
  };
  let first = 0;
  for (const group of document.querySelectorAll("#records tbody")) {
    const members = [...group.rows];
    addBlock(group, members, members.map((_, index) => first + index), null, tableBlockOf);
    first += members.length;
  }
  first = 0;
  for (const section of document.querySelectorAll(".sources section")) {
    const members = [...section.querySelectorAll("li")];
    addBlock(section, members, data.sourceOrder.slice(first, first + members.length), section.querySelector("h3"), sourceBlockOf);
    first += members.length;
  }

  const heightOf = (element) => (element ? element.getBoundingClientRect().height : 0);
  let heights = {};
  const measure = () => {
    const row = document.querySelector("#records tbody tr:not([hidden])");
    const item = document.querySelector(".sources li:not([hidden])");
    heights = { row: heightOf(row) || heights.row || 32, item: heightOf(item) || heights.item || 30, heading: heightOf(document.querySelector(".sources h3")) || heights.heading || 40 };
  };
  measure();

  const bringUpToDate = (block) => {
    block.records.forEach((record, index) => {
      const member = block.members[index];
      const hidden = wanted[record] === 0;
      if (member.hidden !== hidden) member.hidden = hidden;
    });
    if (block.heading) {
      block.heading.hidden = block.shown === 0;
      block.heading.querySelector(".count").textContent = `(${number.format(block.shown)})`;
    }
    const height = block.heading
      ? (block.shown > 0 ? heights.heading : 0) + block.shown * heights.item
      : block.shown * heights.row;
    block.element.style.containIntrinsicHeight = `${Math.ceil(height)}px`;
  };

  // The blocks still behind, brought up to date after each key in slices that keep the page
  // answering.
  const behind = new Set();
  let catchingUp = false;
  const catchUp = () => {
    let members = 0;
    for (const block of behind) {
      behind.delete(block);
      bringUpToDate(block);
      members += block.members.length;
      if (members > 2000) break;
    }
    catchingUp = behind.size > 0;
    if (catchingUp) setTimeout(catchUp, 0);
  };
  const tableBlocks = blocks.filter((block) => block.heading === null);
  window.addEventListener("beforeprint", () => {
    behind.forEach(bringUpToDate);
    behind.clear();
  });
  window.addEventListener("resize", measure);

  const piecesOf = (query) => {
    const pieces = [];
    for (const match of query.matchAll(/"([^"]*)"?|(\S+)/g)) {
      const piece = match[1] !== undefined ? match[1] : match[2];
      if (piece !== "") pieces.push(foldText(piece));
    }
    return pieces;
  };

  const status = document.getElementById("shown");
  const changed = new Uint8Array(blocks.length);
  let lastPieces = [];
  const narrow = (query) => {
    const pieces = piecesOf(query);
    // Words that only grew narrow what is shown: the hidden records stay hidden.
    const narrowing = lastPieces.every((old) => pieces.some((piece) => piece.includes(old)));
    lastPieces = pieces;
    const changedBlocks = [];
    const note = (index, step) => {
      blocks[index].shown += step;
      if (changed[index] === 0) {
        changed[index] = 1;
        changedBlocks.push(index);
      }
    };
    const pieceCount = pieces.length;
    for (let record = 0; record < recordCount; record += 1) {
      if (narrowing && wanted[record] === 0) continue;
      const haystack = haystacks[record];
      let visible = 1;
      for (let piece = 0; piece < pieceCount; piece += 1) {
        if (!haystack.includes(pieces[piece])) {
          visible = 0;
          break;
        }
      }
      if (visible === wanted[record]) continue;
      wanted[record] = visible;
      const step = visible ? 1 : -1;
      shownCount += step;
      note(tableBlockOf[record], step);
      note(sourceBlockOf[record], step);
    }
    for (const index of changedBlocks) {
      changed[index] = 0;
      behind.add(blocks[index]);
    }
    // The table's first rows, down to two screens, are what the user sees while typing.
    let filled = 0;
    for (const block of tableBlocks) {
      if (filled > 2 * window.innerHeight) break;
      if (behind.delete(block)) bringUpToDate(block);
      filled += block.shown * heights.row;
    }
    if (behind.size > 0 && !catchingUp) {
      catchingUp = true;
      setTimeout(catchUp, 0);
    }
    status.textContent = pieces.length === 0
      ? `${number.format(recordCount)} recipes`
      : `${number.format(shownCount)} of ${number.format(recordCount)} recipes`;
  };

  const box = document.getElementById("search");
  const form = box.closest("form");
  form.hidden = false;
  form.addEventListener("submit", (event) => event.preventDefault());
  box.addEventListener("input", () => narrow(box.value));
  if (box.value !== "") narrow(box.value);
})();
