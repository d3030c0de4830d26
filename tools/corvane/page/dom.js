// Building elements by hand keeps the page free of inline markup and of innerHTML: every text
// the store holds goes in as text, never as markup.

export function element(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value !== undefined && value !== null && value !== false) node.setAttribute(name, value === true ? '' : value);
  }
  node.append(...children.filter((child) => child !== undefined && child !== null));
  return node;
}

// A button that selects the entry path names, as search results and warnings show it.
export function pathLink(path, text = path) {
  const link = element('button', { type: 'button', class: 'path-link' }, text);
  link.dataset.path = path;
  return link;
}
