export { ContactCreateScreen as Component } from './ContactFormPages';
