export { ContactEditScreen as Component } from './ContactFormPages';
