// What `corvane resolve NAME` prints, byte for byte: the server answers with the tool's own text.

import { ApiError, getText } from './api.js';

export class ResolveBox {
  constructor(form, input, output, error) {
    this.input = input;
    this.output = output;
    this.error = error;
    this.name = '';
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      this.resolve(input.value.trim());
    });
  }

  async resolve(name) {
    this.name = name;
    this.error.textContent = '';
    if (name === '') {
      this.output.textContent = '';
      return;
    }
    try {
      const text = await getText('/api/resolve', { name, format: 'text' });
      if (name !== this.name) return;
      this.output.textContent = text;
    } catch (error) {
      if (!(error instanceof ApiError) || name !== this.name) throw error;
      this.output.textContent = '';
      this.error.textContent = error.message;
    }
  }

  // After the store changed, the name shown is resolved again.
  async reload() {
    if (this.name) await this.resolve(this.name);
  }
}
